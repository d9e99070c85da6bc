#include "support/trusted_paths.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "support/testing/testkit.h"

namespace {

std::string ProgramFiles() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string CommonFiles() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string SystemFolder() {
    char path[MAX_PATH] = "";
    GetSystemDirectoryA(path, sizeof path);
    return path;
}

std::string ShortForm(const std::string& path) {
    char text[MAX_PATH] = "";
    GetShortPathNameA(path.c_str(), text, sizeof text);
    return text;
}

// A folder with a blank in the maker's folder under Program Files, holding
// one file, so that long and short spellings differ.
class TrustedPaths : public ::testing::Test {
protected:
    void SetUp() override {
        maker_ = ProgramFiles() + "\\VandrelNet";
        makerCreated_ = CreateDirectoryA(maker_.c_str(), nullptr) != FALSE;
        folder_ = maker_ + "\\VdTrust Test Folder";
        CreateDirectoryA(folder_.c_str(), nullptr);
        file_ = folder_ + "\\Trusted Program.exe";
        vd::Handle file(CreateFileA(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
    }
    void TearDown() override {
        vd::testing::RemoveTree(folder_);
        if (makerCreated_) RemoveDirectoryA(maker_.c_str());
    }

    std::string maker_;
    bool makerCreated_ = false;
    std::string folder_;
    std::string file_;
};

TEST_F(TrustedPaths, CodeOnlyInsideTheMakersFoldersOutsideTheirDataFolder) {
    const std::string programFiles = ProgramFiles();
    ASSERT_FALSE(programFiles.empty());
    struct Row { std::string path; bool expected; };
    const Row rows[] = {
        {file_, true},
        {ShortForm(file_), true},
        {folder_ + "\\..\\x.exe", true},  // still inside the maker's folder
        {CommonFiles() + "\\VandrelNet\\Shared\\x.dll", true},
        {SystemFolder() + "\\rundll32.exe", false},
        {SystemFolder() + "\\shell32.dll", false},
        {programFiles + "\\Other Maker\\x.exe", false},
        {CommonFiles() + "\\System\\x.dll", false},
        {maker_ + "\\data\\x.exe", false},
        {maker_ + "\\cmd.exe", false},      // a shell by name, wherever it lies
        {maker_ + "\\MSHTA.EXE", false},
        {folder_ + "\\..\\..\\evil.exe", false},
        {maker_, false},                     // the folder itself
        {programFiles + "\\VandrelNet Evil\\x.exe", false},
        {"C:\\Program.exe", false},
        {"\\\\127.0.0.1\\share\\x.exe", false},
        {"\\\\?\\" + file_, false},
        {"\\\\.\\" + file_, false},
        {"Trusted Program.exe", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.expected, vd::IsTrustedCodePath(row.path.c_str()));
    }
}

TEST_F(TrustedPaths, AShellCopiedIntoTheMakersFolderIsRefusedInItsShortSpellingToo) {
    const std::string shell = folder_ + "\\PowerShell.exe";
    ASSERT_TRUE(CopyFileA(file_.c_str(), shell.c_str(), FALSE));
    const std::string shortShell = ShortForm(shell);
    ASSERT_FALSE(shortShell.empty());
    EXPECT_FALSE(vd::IsTrustedCodeFile(shortShell.c_str())) << shortShell;
    EXPECT_FALSE(vd::IsTrustedCodeFile(shell.c_str()));
    EXPECT_TRUE(vd::IsTrustedCodeFile(file_.c_str()));
}

TEST_F(TrustedPaths, FilesOnlyOnAFixedLocalDrive) {
    struct Row { std::string path; bool expected; std::string full; };
    const Row rows[] = {
        {file_, true, file_},
        {"c:/windows/win.ini", true, "c:\\windows\\win.ini"},
        {folder_ + "\\..\\x.ini", true, maker_ + "\\x.ini"},
        {"\\\\127.0.0.1\\share\\oemcfg.ini", false, ""},
        {"//127.0.0.1/share/oemcfg.ini", false, ""},
        {"\\\\?\\C:\\windows\\win.ini", false, ""},
        {"\\\\.\\C:\\windows\\win.ini", false, ""},
        {"C:\\windows\\win.ini:stream", false, ""},
        {"win.ini", false, ""},
        {"", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string full;
        EXPECT_EQ(row.expected, vd::IsLocalFilePath(row.path.c_str(), &full));
        if (row.expected) {
            EXPECT_EQ(0, _stricmp(row.full.c_str(), full.c_str())) << full;
        }
    }
    EXPECT_FALSE(vd::IsLocalFilePath(nullptr));
}

// Where GetLongPathNameA is missing, the folders' listings give the same.
TEST_F(TrustedPaths, LongFormFromTheFoldersListings) {
    struct Row { std::string path; std::string expected; };
    const Row rows[] = {
        {ShortForm(file_), file_},
        {file_, file_},
        {ShortForm(folder_) + "\\", folder_ + "\\"},
        {folder_ + "\\Missing.exe", ""},
        {folder_ + "\\*.exe", ""},
        {"C:\\", "C:\\"},
        {"\\\\127.0.0.1\\share\\x.exe", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.expected, vd::LongPathFromListings(row.path));
        // The system's own function agrees on the local paths it takes.
        if (row.path[1] == ':' && row.path.find('*') == std::string::npos)
            EXPECT_EQ(row.expected, vd::LongPathName(row.path));
    }
}

TEST_F(TrustedPaths, InsideAFolderInAnySpelling) {
    struct Row { std::string path; std::string folder; bool expected; };
    const Row rows[] = {
        {file_, folder_, true},
        {ShortForm(file_), folder_, true},
        {file_, ShortForm(folder_), true},
        {folder_ + "\\App\\x.adf", ShortForm(folder_) + "\\", true},
        {folder_ + "\\..\\x.adf", folder_, false},
        {folder_ + " Evil\\x.adf", folder_, false},
        {"\\\\127.0.0.1\\share\\x.adf", "\\\\127.0.0.1\\share", false},
        {file_, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + " in " + row.folder);
        EXPECT_EQ(row.expected, vd::IsLocalPathInsideFolder(row.path.c_str(), row.folder.c_str()));
    }
}

}  // namespace
