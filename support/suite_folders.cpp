#include "support/suite_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "support/settings.h"

namespace vd {

namespace {

bool ReadPlainString(const char* path, const char* name, char* out, DWORD capacity) {
    DWORD type = 0, size = capacity - 1;
    memset(out, 0, capacity);
    return ReadSetting(HKEY_LOCAL_MACHINE, path, name, &type, out, &size, 0) == ERROR_SUCCESS && type == REG_SZ &&
           out[0];
}

}  // namespace

std::string ProgramFilesFolder() {
    char folder[MAX_PATH] = "";
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAM_FILES, &list)) && list) {
        const BOOL ok = SHGetPathFromIDListA(list, folder);
        CoTaskMemFree(list);
        if (ok && folder[0]) return folder;
    }
    if (ReadPlainString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", folder, sizeof(folder)))
        return folder;
    return std::string();
}

std::string AntiSpamProgramFile() {
    char folder[MAX_PATH];
    if (ReadPlainString("SOFTWARE\\VandrelNet\\Mailbane", "Install Dir", folder, sizeof(folder)))
        return std::string(folder) + "\\Mailbane.exe";
    const std::string programFiles = ProgramFilesFolder();
    if (!programFiles.empty()) return programFiles + "\\VandrelNet\\Mailbane\\Mailbane.exe";
    return "c:\\progra~1\\vandrelnet\\mailba~1\\Mailbane.exe";
}

}  // namespace vd
