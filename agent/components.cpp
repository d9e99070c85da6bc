#include "components.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "support/owners.h"
#include "support/resource_module.h"
#include "support/settings.h"

namespace vd::agent {

namespace {

struct Component {
    const char* name;
    bool isClass;
};

const Component kComponents[] = {
    {"VdUpdate.exe", false},
    {"VdDash.exe", false},
    {"vdbastn.adf", false},
    {"VdAgntps.dll", false},
    {"Vdaping.dll", false},
    {"{CDECC4C3-7377-11d3-9A6C-00C04FF40D52}", true},  // HTML dialog host
    {"{CFC399AF-D876-11d0-9C10-00C04FC99C8E}", true},  // XML document class
    {"{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}", true},
    {"{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}", true},  // security index
    {"VduiLib.dll", false},
};

const char* const kXmlParsers[] = {
    "{2933BF90-7B36-11D2-B20E-00C04F983E60}",
    "{F6D90F11-9C73-11D3-B32E-00C04F990BB4}",
};

bool IsFoundFile(const std::string& path) {
    char found[MAX_PATH];
    char* filePart = nullptr;
    const DWORD n = SearchPathA(nullptr, path.c_str(), nullptr, sizeof(found), found, &filePart);
    if (!n || n >= sizeof(found)) return false;
    const DWORD attributes = GetFileAttributesA(found);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Present, or the text to log for it (the CLSID when unregistered, else the path).
bool ClassPresent(const char* clsid, std::string* missing) {
    const std::string server = RegisteredServerFile(clsid);
    if (server.empty()) {
        *missing = clsid;
        return false;
    }
    if (!IsFoundFile(server)) {
        *missing = server;
        return false;
    }
    return true;
}

// 0 present, 1 missing (logged), 2 found under another name (not logged).
int CheckFile(ResultLog& log, const char* directory, const char* name) {
    const std::string path = std::string(directory) + "\\" + name;
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path.c_str(), &found));
    if (!search) {
        log.Format(kAgentLogCategory, "Missing Component: '%s'", path.c_str());
        return 1;
    }
    return _stricmp(found.cFileName, name) == 0 ? 0 : 2;
}

int CheckXmlParser(ResultLog& log) {
    for (const char* clsid : kXmlParsers) {
        std::string missing;
        if (ClassPresent(clsid, &missing)) return 0;
        log.Format(kAgentLogCategory, "CheckXMLComponent: Missing Component: '%s'", missing.c_str());
    }
    return 1;
}

}  // namespace

int CheckComponents(ResultLog& log) {
    char directory[MAX_PATH];
    DWORD size = sizeof(directory);
    if (ModuleDirectory(directory, &size) != 0) return 1;
    for (const Component& component : kComponents) {
        if (component.isClass) {
            std::string missing;
            if (ClassPresent(component.name, &missing)) continue;
            log.Format(kAgentLogCategory, "Missing Component: '%s'", missing.c_str());
            return 1;
        }
        if (CheckFile(log, directory, component.name) != 0) return 1;
    }
    return CheckXmlParser(log);
}

}  // namespace vd::agent
