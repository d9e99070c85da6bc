#include "agent_features.h"

#include <olectl.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>

#include "agent_object.h"
#include "support/owners.h"
#include "interfaces/suite_classes.h"

namespace vd::agent {

namespace {

constexpr char kServerName[] = "Vandrel Agent";
constexpr int kRegisterTries = 5;
constexpr DWORD kRegisterRetryMs = 5000;
constexpr int kMaxStaleEntries = 16;
// The table's service may be restarting when an agent starts right after
// another ended (seen under Wine as RPC_S_SERVER_UNAVAILABLE once): a few
// short retries before the agent gives up.
constexpr int kTableTries = 5;

// Strong connections the registrations themselves made (the system's table
// marshals of the object). Under Wine their release on revoke does not
// always arrive; shutdown must not wait for it.
LONG g_registrationConnections = 0;
constexpr DWORD kTableRetryMs = 1000;

struct KeyPaths {
    char classKey[64];
    char appIdKey[64];
    char programKey[64];
    KeyPaths() {
        snprintf(classKey, sizeof classKey, "CLSID\\%s", kAgentClassText);
        snprintf(appIdKey, sizeof appIdKey, "AppID\\%s", kAgentAppIdText);
        snprintf(programKey, sizeof programKey, "AppID\\vdagent.exe");
    }
};

LONG SetString(const char* path, const char* name, const char* data) {
    RegKey key;
    LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.receive(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), DWORD(strlen(data) + 1));
}

void DeleteAgentKeys(const KeyPaths& paths) {
    SHDeleteKeyA(HKEY_CLASSES_ROOT, paths.classKey);
    SHDeleteKeyA(HKEY_CLASSES_ROOT, paths.appIdKey);
    SHDeleteKeyA(HKEY_CLASSES_ROOT, paths.programKey);
}

// The server command: the program's short (8.3) path, quoted when blanks
// remain (short names switched off). An unquoted path with blanks would make
// activation start "C:\Program.exe" when someone planted one.
LONG ServerCommand(char* out, size_t capacity) {
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ERROR_BAD_PATHNAME;
    char shortPath[MAX_PATH];
    n = GetShortPathNameA(program, shortPath, MAX_PATH);
    const char* path = n && n < MAX_PATH ? shortPath : program;
    const int written = snprintf(out, capacity, strchr(path, ' ') ? "\"%s\"" : "%s", path);
    return written > 0 && size_t(written) < capacity ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

LONG WriteAgentKeys(const KeyPaths& paths) {
    char program[MAX_PATH + 2];
    const LONG rc = ServerCommand(program, sizeof program);
    if (rc != ERROR_SUCCESS) return rc;
    char serverKey[96];
    snprintf(serverKey, sizeof serverKey, "%s\\LocalServer32", paths.classKey);
    struct Entry { const char* key; const char* name; const char* data; };
    const Entry entries[] = {
        {paths.classKey, nullptr, kServerName},
        {paths.classKey, "AppID", kAgentAppIdText},
        {serverKey, nullptr, program},
        {paths.appIdKey, nullptr, kServerName},
        {paths.programKey, "AppId", kAgentAppIdText},
    };
    for (const Entry& entry : entries) {
        const LONG rc = SetString(entry.key, entry.name, entry.data);
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

// No authentication, and no "RunAs": the agent runs as whoever logged on.
void SettleAppIdSecurity(const KeyPaths& paths) {
    RegKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, paths.appIdKey, 0, KEY_SET_VALUE, key.receive()) != ERROR_SUCCESS) return;
    const DWORD none = 1;
    RegSetValueExA(key.get(), "AuthenticationLevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none), sizeof none);
    RegDeleteValueA(key.get(), "RunAs");
}

HRESULT RegisterClassObjectWithRetry(IUnknown* object, DWORD* cookie) {
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < kRegisterTries; ++attempt) {
        hr = CoRegisterClassObject(kAgentClassId, object, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                   REGCLS_MULTIPLEUSE, cookie);
        if (SUCCEEDED(hr)) return hr;
        Sleep(kRegisterRetryMs);
    }
    return hr;
}

// Clears what a dead agent left under the moniker, then registers ours.
HRESULT RegisterRunningObjectOnce(IUnknown* object, DWORD* cookie) {
    ComPtr<IRunningObjectTable> table;
    ComPtr<IMoniker> moniker;
    HRESULT hr = GetRunningObjectTable(0, table.receive());
    if (SUCCEEDED(hr)) hr = CreateClassMoniker(kAgentClassId, moniker.receive());
    if (FAILED(hr)) return hr;
    for (int i = 0; i < kMaxStaleEntries && table->IsRunning(moniker.get()) == S_OK; ++i) {
        ComPtr<IUnknown> found;
        if (SUCCEEDED(table->GetObject(moniker.get(), found.receive())) && found) break;
    }
    return table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, object, moniker.get(), cookie);
}

HRESULT RegisterRunningObject(IUnknown* object, DWORD* cookie) {
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < kTableTries; ++attempt) {
        hr = RegisterRunningObjectOnce(object, cookie);
        if (SUCCEEDED(hr)) return hr;
        Sleep(kTableRetryMs);
    }
    return hr;
}

}  // namespace

HRESULT RegisterAgentServer() {
    const HRESULT init = CoInitialize(nullptr);
    KeyPaths paths;
    DeleteAgentKeys(paths);
    HRESULT hr = S_OK;
    if (WriteAgentKeys(paths) != ERROR_SUCCESS) {
        DeleteAgentKeys(paths);
        hr = SELFREG_E_CLASS;
    }
    SettleAppIdSecurity(paths);
    if (SUCCEEDED(init)) CoUninitialize();
    return hr;
}

HRESULT UnregisterAgentServer() {
    const HRESULT init = CoInitialize(nullptr);
    KeyPaths paths;
    DeleteAgentKeys(paths);
    SettleAppIdSecurity(paths);
    if (SUCCEEDED(init)) CoUninitialize();
    return S_OK;
}

HRESULT RegisterAgentObject(AgentState& agent) {
    AgentClassObject& object = TheAgentClassObject();
    const LONG before = object.strongConnections();
    HRESULT hr = RegisterClassObjectWithRetry(object.identity(), &agent.classObjectCookie);
    if (FAILED(hr)) return hr;
    hr = RegisterRunningObject(object.identity(), &agent.runningObjectCookie);
    g_registrationConnections = object.strongConnections() - before;
    if (FAILED(hr)) {
        RevokeAgentObject(agent);
        return hr;
    }
    const HRESULT dispatch = TheAgentObject().CreateDispatch();
    return FAILED(dispatch) ? dispatch : hr;
}

void RevokeAgentObject(AgentState& agent) {
    AgentClassObject& object = TheAgentClassObject();
    const LONG before = object.strongConnections();
    if (agent.runningObjectCookie) {
        ComPtr<IRunningObjectTable> table;
        if (SUCCEEDED(GetRunningObjectTable(0, table.receive()))) table->Revoke(agent.runningObjectCookie);
        agent.runningObjectCookie = 0;
    }
    if (agent.classObjectCookie) {
        CoRevokeClassObject(agent.classObjectCookie);
        agent.classObjectCookie = 0;
    }
    const LONG released = before - object.strongConnections();
    if (g_registrationConnections > released) object.ForgetConnections(g_registrationConnections - released);
    g_registrationConnections = 0;
    TheAgentObject().ReleaseDispatch();
}

}  // namespace vd::agent
