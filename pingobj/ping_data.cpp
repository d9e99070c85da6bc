/*
 * Builds the text a ping sends: one "file=version" line for each entry of kComponents, then the
 * installed build line and a blank line, cut to kPingDataMax characters. A component's folder
 * comes either from the registered server of its class or from moduleDir. FileVersionText then
 * reads the fixed version of the file at that path. A component whose path cannot be found, or
 * whose file has no version resource, still gets a line with an empty version.
 */
#include "ping_data.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "support/resource_module.h"
#include "support/settings.h"
#include "interfaces/suite_classes.h"

namespace vd {

namespace {

// The suite's components, and the class whose server's folder holds each
// (none: the folder of this DLL).
const struct Component { const char* file; const char* clsid; } kComponents[] = {
    {"vdagent.exe", kAgentClassText},
    {"vdaping.dll", kPingClassText},
    {"vghtml.exe", kHtmlHostClassText},
    {"vdupdate.exe", nullptr},
    {"vddash.exe", nullptr},
    {"bnres.dll", nullptr},
    {"VdScIndx.dll", kSecurityIndexClassText},
    {"vduilib.dll", nullptr},
    {"bnui.dll", nullptr},
    {"dunzip32.dll", "{CDECC4C3-7377-11d3-9A6C-00C04FF40D52}"},
    {"vdupdmgr.exe", "{C3A036FA-DA7D-45e2-AE16-6CADAAE5D75E}"},
    {"vdupdui.exe", nullptr},
    {"vdinfo.exe", "{5A63D47D-1BA2-48ff-9955-31207899BE01}"},
    {"vdinsctl.dll", "{4ED9DDF0-7479-4BBE-9335-5A1EDB1D8A21}"},
    {"vdappins.exe", "{CDECC4C3-7377-11d3-9A6C-00C04FF40D52}"},
    {"vdbwmgr.dll", "{BCC0FF27-31D9-4614-A68E-C18E1ADA4389}"},
};

// The file's full path; empty when its class has no registered server.
std::string ComponentPath(const Component& component, const std::string& moduleDir) {
    // moduleDir must already end with a backslash, because the file name is appended directly.
    if (!component.clsid) return moduleDir + component.file;
    char server[MAX_PATH + 1];
    // An unregistered class gives an empty path, which FileVersionText turns into an empty
    // version.
    if (!ServerPathOfClass(component.clsid, server, sizeof(server))) return std::string();
    std::string path = server;
    const size_t slash = path.find_last_of('\\');
    // Keeps the folder with its trailing backslash, so "C:\x\vdagent.exe" gives "C:\x\"; a server
    // path with no backslash leaves just the file name.
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return path + component.file;
}

// "Build..." up to the first comma after it, from the installer's "VersionInfo".
std::string BuildLine() {
    char info[1024] = "";
    // A non-zero result means the value could not be read, and the ping then has no build line.
    if (ReadAgentProtectedString("", "VersionInfo", info, sizeof(info)) != 0) return std::string();
    const char* build = strstr(info, "Build");
    const char* comma = build ? strchr(build, ',') : nullptr;
    if (!comma) return std::string();
    // From "... Build 123, ..." this keeps "Build 123" without the comma and adds a newline; text
    // with no "Build", or no comma after it, gives nothing.
    return std::string(build, comma) + "\n";
}

}  // namespace

std::string FileVersionText(const std::string& path) {
    if (path.empty()) return std::string();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    // Zero means the file has no version resource or could not be opened.
    if (size == 0) return std::string();
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::string();
    char text[50];
    // Prints the four 16-bit parts in order: dwFileVersionMS 0x00050002 and dwFileVersionLS
    // 0x00030004 give "5,2,3,4".
    snprintf(text, sizeof(text), "%u,%u,%u,%u", unsigned(HIWORD(fixed->dwFileVersionMS)),
             unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
             unsigned(LOWORD(fixed->dwFileVersionLS)));
    return text;
}

std::string BuildPingData(const std::string& moduleDir) {
    std::string data;
    for (const Component& component : kComponents)
        data += std::string(component.file) + "=" + FileVersionText(ComponentPath(component, moduleDir)) + "\n";
    data += BuildLine();
    data += "\n";
    // The cut can end the text partway through a line and drop the trailing newlines.
    if (data.size() > kPingDataMax) data.resize(kPingDataMax);
    return data;
}

}  // namespace vd
