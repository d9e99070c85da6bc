/*
 * Builds a fixture machine on the real system: registry values under HKEY_LOCAL_MACHINE, files
 * with chosen versions and ages, a latest-versions ini file and suite app states, all through
 * Windows APIs. Construction wipes vendor keys, the suite tree and the scratch folder left by an
 * earlier run; destruction wipes them again and removes the folders it created. Paths may start
 * with %PF%, %WIN% or %TMP%, which Expand turns into real folders before any file or registry data
 * is written.
 */
#include "fixture_machine.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include "detection_rows.h"
#include "support/settings.h"
#include "support/testing/testkit.h"
#include "interfaces/suite_classes.h"

namespace vd::secindex::testing {

namespace {

const std::string kAgentClassKey = std::string("CLSID\\") + vd::kAgentClassText;
constexpr char kBlackIceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\blackd.exe";

// Deletes each vendor root key, one uninstall entry and the app-path key in kBlackIceKey, whether
// or not they exist.
void RemoveVendorKeys() {
    for (const char* key : kVendorRootKeys) SHDeleteKeyA(HKEY_LOCAL_MACHINE, key);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                     "{983DD781-10DA-4C25-8706-9E152DFCEF90}");
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kBlackIceKey);
}

void SetWriteTime(const std::string& path, uint32_t seconds) {
    // Converts seconds since the Unix epoch into FILETIME ticks of 100 ns counted from 1601; the
    // added constant is that gap expressed in ticks.
    const ULONGLONG ticks = ULONGLONG(seconds) * 10000000ull + 116444736000000000ull;
    FILETIME time{DWORD(ticks), DWORD(ticks >> 32)};
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

}  // namespace

FixtureMachine::FixtureMachine() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    scratch_ = std::string(temp) + "vdsecidx_fixture";
    RemoveEverything();
    CreateDirectoryA(scratch_.c_str(), nullptr);
}

// Reverse order removes the deepest folder before its parent; RemoveDirectoryA only succeeds on
// empty folders, so one still holding other files stays.
FixtureMachine::~FixtureMachine() {
    RemoveEverything();
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryA(it->c_str());
}

// Files are deleted by their recorded paths because many of them lie outside the scratch folder.
void FixtureMachine::RemoveEverything() {
    RemoveVendorKeys();
    vd::testing::DeleteSuiteTree();
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    files_.clear();
    // The scratch folder holds only what a test put there.
    vd::testing::RemoveTree(scratch_);
}

// Only a prefix at the very start is expanded: "%PF%\Vendor\a.exe" becomes the Program Files
// folder plus "\Vendor\a.exe"; any other text is returned unchanged.
std::string FixtureMachine::Expand(const char* path) const {
    const std::string text = path;
    char folder[MAX_PATH] = "";
    if (text.rfind("%PF%", 0) == 0) {
        SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE);
        return folder + text.substr(4);
    }
    if (text.rfind("%WIN%", 0) == 0) {
        GetWindowsDirectoryA(folder, sizeof(folder));
        return folder + text.substr(5);
    }
    if (text.rfind("%TMP%", 0) == 0) return scratch_ + text.substr(5);
    return text;
}

uint32_t FixtureMachine::DaysAgo(int days) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // Example: days = 2 subtracts 172800 seconds from the current Unix time.
    return uint32_t((ticks - 116444736000000000ull) / 10000000ull) - uint32_t(days) * 86400u;
}

void FixtureMachine::Values(const std::vector<FixtureValue>& values) {
    for (const FixtureValue& value : values) {
        const std::string data = Expand(value.data);
        HKEY key = nullptr;
        // ASSERT_EQ leaves the whole function on failure, so values after a key that could not be
        // opened are not written.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, value.key, 0, nullptr, 0, KEY_WRITE, nullptr,
                                                 &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, value.name, 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(data.c_str()), DWORD(data.size() + 1)));
        RegCloseKey(key);
    }
}

void FixtureMachine::CreateFolders(const std::string& filePath) {
    // Starting the search at index 3 skips the drive root; for "C:\a\b\f.txt" it creates "C:\a"
    // and "C:\a\b" and records only those it actually created, so folders that already existed are
    // never removed later.
    for (size_t slash = filePath.find('\\', 3); slash != std::string::npos; slash = filePath.find('\\', slash + 1)) {
        const std::string folder = filePath.substr(0, slash);
        if (CreateDirectoryA(folder.c_str(), nullptr)) folders_.push_back(folder);
    }
}

void FixtureMachine::Files(const std::vector<FixtureFile>& files) {
    for (const FixtureFile& file : files) {
        const std::string path = Expand(file.path);
        CreateFolders(path);
        if (file.version) {
            std::string tag = file.version;
            for (char& c : tag)
                if (c == '.') c = '_';
            const std::string module = vd::testing::BinDir() + "\\fixture_ver_" + tag + ".dll";
            ASSERT_TRUE(CopyFileA(module.c_str(), path.c_str(), FALSE)) << module << " -> " << path;
        } else {
            HANDLE created = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, created) << path;
            DWORD written = 0;
            WriteFile(created, "fixture", 7, &written, nullptr);
            CloseHandle(created);
        }
        // Recorded before the write time is set so cleanup still deletes the file if that step
        // fails.
        files_.push_back(path);
        SetWriteTime(path, DaysAgo(file.ageDays));
    }
}

void FixtureMachine::LatestVersions(const char* iniText) {
    const std::string path = scratch_ + "\\vdltvers.ini";
    HANDLE created = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, created);
    DWORD written = 0;
    WriteFile(created, iniText, DWORD(strlen(iniText)), &written, nullptr);
    CloseHandle(created);
    // Points the agent's protected Content_File setting at the new ini so the code under test
    // reads it.
    ASSERT_EQ(ERROR_SUCCESS, vd::WriteAgentProtected("SecurityNews\\DAW", "Content_File", REG_SZ, path.c_str(),
                                                     DWORD(path.size() + 1)));
}

void FixtureMachine::SuiteState(const char* appId, DWORD state) {
    const std::string sub = std::string("Apps\\") + appId;
    ASSERT_EQ(ERROR_SUCCESS, vd::WriteAgentProtected(sub.c_str(), "State", REG_DWORD, &state, sizeof(state)));
}

void RegisterAgentClassHere() {
    const std::string server = vd::testing::BinDir() + "\\vdagent.exe";
    const std::string key = kAgentClassKey + "\\LocalServer32";
    // Sets the default value of LocalServer32, creating the key if needed, so the agent class
    // resolves to the vdagent.exe beside the test binaries.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, server.c_str(), DWORD(server.size())));
}

void UnregisterAgentClass() { SHDeleteKeyA(HKEY_CLASSES_ROOT, kAgentClassKey.c_str()); }

}  // namespace vd::secindex::testing
