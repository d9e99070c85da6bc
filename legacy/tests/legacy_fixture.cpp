/*
 * Helpers for the uninstaller tests: they find shell folders, create files and shortcuts together
 * with their parent folders, check that paths exist, read the ".calls" records left by the
 * recording programs, and list the deletions pending for the next start. LegacyScratch wipes and
 * recreates its folder when it is made and wipes it again when it is destroyed, so each fixture
 * starts from an empty tree. The other helpers keep no state between calls.
 */
#include "legacy/tests/legacy_fixture.h"

#include <shlobj.h>
#include <gtest/gtest.h>

#include "support/testing/testkit.h"
#include "support/wide_text.h"

namespace vd::legacy::testing {

// TRUE asks for the folder to be created if it is missing. If the call fails, the empty initial
// buffer is returned.
std::string SpecialFolder(int csidl) {
    char folder[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, folder, csidl, TRUE);
    return folder;
}

void MakeFile(const std::string& path, const char* text) {
    // Creates each folder on the path in turn, starting after the drive's "C:\" at index 3.
    // Attempts on folders that already exist fail, and that failure is ignored.
    for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1))
        CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    // CREATE_ALWAYS replaces an existing file. No sharing is allowed while it is written.
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << path;
    DWORD written = 0;
    WriteFile(file.get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

void MakeShortcut(const std::string& path, const std::string& target) {
    // An empty file is made first so that the folders on the way exist; saving the link then
    // writes over it.
    MakeFile(path);
    // Declared before the COM pointers so the apartment outlives them and is left only after they
    // are released.
    ComApartment apartment;
    ComPtr<IShellLinkA> link;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     link.receiveVoid()));
    link->SetPath(target.c_str());
    ComPtr<IPersistFile> file;
    ASSERT_EQ(S_OK, link.As(IID_IPersistFile, &file));
    ASSERT_EQ(S_OK, file->Save(Widen(path.c_str()).c_str(), TRUE)) << path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> RecordedCalls(const std::string& path) {
    std::vector<std::string> lines;
    // Read and write sharing, so a recording program that still holds the file open does not block
    // the read.
    Handle file(CreateFileA((path + ".calls").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    if (!file) return lines;
    char buffer[4096];
    DWORD read = 0;
    // Reads at most 4096 bytes in one call. Only lines ended by CRLF are returned, so a last line
    // without its CRLF is left out.
    if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return lines;
    const std::string text(buffer, read);
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> PendingDeletions() {
    std::vector<std::string> paths;
    RegKey session;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                      session.receive()) != ERROR_SUCCESS)
        return paths;
    DWORD size = 0;
    // The first query only asks for the size.
    if (RegQueryValueExW(session.get(), L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return paths;
    // The two extra wide characters, already NUL, keep the list ending in NULs even when the
    // stored data lacks its final terminators.
    std::wstring list(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(session.get(), L"PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&list[0]), &size) != ERROR_SUCCESS)
        return paths;
    // Pairs of source and target; an empty target means deletion.
    for (const wchar_t* source = list.c_str(); *source;) {
        // The target follows the source's NUL. An empty source ends the loop, which is where the
        // list ends.
        const wchar_t* target = source + wcslen(source) + 1;
        std::string path = Narrow(source);
        if (path.rfind("\\??\\", 0) == 0) path = path.substr(4);
        if (!*target) paths.push_back(path);
        source = target + wcslen(target) + 1;
    }
    return paths;
}

// Removes anything left over from an earlier run before making the empty folder.
LegacyScratch::LegacyScratch() : root_(SpecialFolder(CSIDL_PROGRAM_FILES) + "\\VdLegacyTest") {
    vd::testing::RemoveTree(root_);
    CreateDirectoryA(root_.c_str(), nullptr);
}

LegacyScratch::~LegacyScratch() { vd::testing::RemoveTree(root_); }

}  // namespace vd::legacy::testing
