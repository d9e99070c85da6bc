// Which paths from the registry may be read: full paths on fixed drives only.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/local_path.h"

namespace {

std::string UnusedDrive() {
    const DWORD used = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'C'; --letter)
        if (!(used & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\x.ini";
    return std::string();
}

TEST(LocalPath, OnlyFullPathsOnFixedDrives) {
    struct Row { std::string path; bool fixed; };
    const Row rows[] = {
        {"C:\\windows\\win.ini", true},
        {"c:\\x.ini", true},
        {"\\\\127.0.0.1\\share\\x.ini", false},
        {"\\\\?\\C:\\x.ini", false},
        {"C:x.ini", false},
        {"x.ini", false},
        {"..\\x.ini", false},
        {"", false},
        {UnusedDrive(), false},
    };
    for (const Row& row : rows) EXPECT_EQ(vd::IsFixedDrivePath(row.path.c_str()), row.fixed) << row.path;
    EXPECT_FALSE(vd::IsFixedDrivePath(nullptr));
}

}  // namespace
