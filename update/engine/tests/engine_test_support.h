#pragma once
// What the whole-program tests of VdUpdate.exe share: the definition files
// of the applications, the settings that point the engine at the loopback
// update server, the window's texts and the engine's log.
#include <winsock2.h>

#include <string>

#include "interfaces/suite_classes.h"
#include "support/resource_module.h"
#include "support/settings.h"
#include "support/testing/testkit.h"
#include "update/tests/loopback_server.h"

namespace vd::testing {

constexpr char kEngineLog[] = "Update\\ResultLog";

// An application definition whose update check is the suite's ping object.
inline std::string Definition(const char* name) {
    return std::string("<application name=\"") + name + "\"><update clsid=\"" + kPingClassText +
           "\"/></application>";
}

inline void WriteUpdateString(const char* name, const std::string& text) {
    WriteAgentProtected("Update", name, REG_SZ, text.c_str(), DWORD(text.size() + 1));
}

inline void WriteUpdateDword(const char* name, DWORD value) {
    WriteAgentProtected("Update", name, REG_DWORD, &value, sizeof(value));
}

inline std::string ProtectedString(const char* sub, const char* name) {
    char value[2048] = "";
    return ReadAgentProtectedString(sub, name, value, sizeof(value)) == 0 ? value : "<absent>";
}

// Update checks and the connection probe go to the loopback server.
inline void PointEngineAtLoopbackServer() {
    WriteUpdateString("UpdatePingUrl", ServerUrl("/apps/agent/en-us/agent4/chkupd.asp"));
    WriteUpdateString("KeepAliveHost", "127.0.0.1");
    WriteUpdateDword("KeepAlivePort", ServerPort());
    DWORD loopback = htonl(INADDR_LOOPBACK);
    WriteSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet", "PingIp", REG_DWORD, &loopback, sizeof(loopback),
                 SETTING_PROTECTED);
}

// Resource string `id` of BnRes.dll as the window shows it.
inline std::string Message(DWORD id, const DWORD_PTR* inserts = nullptr) {
    ResourceModule resources;
    resources.LoadNextToProgram(nullptr, true);
    char text[2048] = "";
    resources.FormatModuleMessage(id, text, sizeof(text), inserts);
    return text;
}

inline std::string Message(DWORD id, const std::string& insert) {
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(insert.c_str())};
    return Message(id, inserts);
}

inline std::string ControlText(HWND window, int id) {
    char text[1024] = "";
    GetDlgItemTextA(window, id, text, sizeof(text));
    return text;
}

// The engine's log, for the message of a failed expectation.
inline std::string EngineLogText() {
    std::string text;
    for (const std::string& line : ResultLogLines(kEngineLog)) text += line + "\n";
    return text;
}

inline DWORD WaitForExit(HANDLE process, DWORD timeoutMs) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    return code;
}

}  // namespace vd::testing
