#include "menu_actions.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "agent_services.h"
#include "item_state.h"
#include "keyed_object.h"
#include "links.h"
#include "settings.h"
#include "wide_text.h"

namespace vd::actions {

namespace {

constexpr DWORD kLinkChars = 2084;
constexpr DWORD kRegistryLinkChars = 519;
constexpr DWORD kMessageStartFailed = 3;

// Starts `routine` with `context` holding a module lock; on failure the lock
// is released and false returned (the caller frees the context).
bool StartLockedWorker(LPTHREAD_START_ROUTINE routine, void* context) {
    agent::LockModule();
    Handle thread(CreateThread(nullptr, 0, routine, context, 0, nullptr));
    if (thread) return true;
    agent::UnlockModule();
    return false;
}

DWORD WINAPI DashboardThread(void* context) {
    std::unique_ptr<std::string> arguments(static_cast<std::string*>(context));
    char line[MAX_PATH * 2];
    snprintf(line, sizeof line, "%s\\VdDash.exe %s", agent::ProgramDirectory(), arguments->c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    const BOOL started = CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    if (started) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    agent::UnlockModule();
    return started ? 0 : 1;
}

// The server file of a class: InprocServer32, else LocalServer32, expanded.
std::string ServerOfClass(const std::string& classId) {
    const char* kinds[] = {"InprocServer32", "LocalServer32"};
    for (const char* kind : kinds) {
        char key[128];
        snprintf(key, sizeof key, "CLSID\\%s\\%s", classId.c_str(), kind);
        char path[kRegistryLinkChars + 1] = "";
        LONG size = sizeof path;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, key, path, &size) != ERROR_SUCCESS || !path[0]) continue;
        if (!strchr(path, '%')) return path;
        char expanded[kRegistryLinkChars + 1] = "";
        const DWORD n = ExpandEnvironmentStringsA(path, expanded, sizeof expanded);
        return n && n <= sizeof expanded ? expanded : "";
    }
    return "";
}

// The class's server program, started with the arguments in its own folder.
bool StartServerProgram(const HandlerStartRequest& request) {
    const std::string server = ServerOfClass(request.classId);
    if (server.empty()) return false;
    char shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameA(server.c_str(), shortPath, sizeof shortPath);
    if (n == 0 || n >= sizeof shortPath) return false;
    std::string directory = shortPath;
    directory.resize(directory.find_last_of('\\') == std::string::npos ? 0 : directory.find_last_of('\\'));
    std::string line = "\"" + std::string(shortPath) + "\" " + request.arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = const_cast<char*>("winsta0\\default");
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// Without arguments: activating the class starts the application's server.
bool ActivateClass(const std::string& classId) {
    CLSID clsid;
    if (FAILED(CLSIDFromString(Widen(classId.c_str()).c_str(), &clsid))) return false;
    ComPtr<IKeyedClassFactory> object;
    return SUCCEEDED(CreateKeyedObject(clsid, IID_IKeyedClassFactory, object.receiveVoid()));
}

bool RunHandlerStart(const wchar_t* text) {
    HandlerStartRequest request;
    if (!ParseHandlerStartRequest(Narrow(text), &request)) return false;
    return request.arguments.empty() ? ActivateClass(request.classId) : StartServerProgram(request);
}

DWORD WINAPI HandlerStartThread(void* context) {
    LocalMem request(context);
    HRESULT hr = CoInitialize(nullptr);
    if (hr == S_OK) {
        const bool started = RunHandlerStart(static_cast<const wchar_t*>(context));
        request.reset();
        if (!started) {
            char text[512];
            agent::Resources().FormatModuleMessage(kMessageStartFailed, text, sizeof text, nullptr);
            MessageBoxA(agent::MainWindow(), text, agent::ProductName(),
                        MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);
        }
        CoUninitialize();
    } else if (SUCCEEDED(hr)) {
        CoUninitialize();
    }
    agent::UnlockModule();
    return 0;
}

}  // namespace

DWORD OpenLink(const char* link, const char* source) {
    if (!IsOpenableLink(link)) {
        agent::Log().Format(kAgentLogCategory, "OpenLink: refused %s link '%.200s'", source, link);
        return ERROR_ACCESS_DENIED;
    }
    const HINSTANCE result = ShellExecuteA(nullptr, nullptr, link, nullptr, nullptr, SW_SHOW);
    return reinterpret_cast<INT_PTR>(result) > 32 ? 0 : ERROR_FILE_NOT_FOUND;
}

std::string ResolveMenuLink(const std::string& actionData) {
    if (!IsRegistryLink(actionData)) return actionData;
    RegistryLink link;
    if (!ParseRegistryLink(actionData, &link)) return "";
    char value[kRegistryLinkChars + 1] = "";
    DWORD size = sizeof value - 1;
    ReadSetting(HKEY_LOCAL_MACHINE, link.keyPath.c_str(), link.valueName.c_str(), nullptr, value, &size,
                link.protectedValue ? SETTING_PROTECTED : 0);
    value[kRegistryLinkChars] = '\0';
    return value[0] ? value : kMakerHomePage;
}

void ExecuteMenuItem(const adf::MenuItem& item) {
    if (item.action == adf::MenuAction::Url) {
        const std::string link = ResolveMenuLink(item.actionData);
        if (!link.empty()) OpenLink(link.c_str(), "menu");
        return;
    }
    ComPtr<IMenuHandler> handler = tray::HandlerOfItem(item);
    if (!handler) return;
    const std::wstring data = Widen(item.actionData.c_str());
    handler->Execute(item.id, item.actionData.empty() ? nullptr : data.c_str());
}

DWORD LaunchDashboard(const char* arguments) {
    auto copy = std::make_unique<std::string>(arguments ? arguments : "");
    if (!StartLockedWorker(DashboardThread, copy.get())) return 1;
    copy.release();
    return 0;
}

void StartHandler(wchar_t* request) {
    if (!StartLockedWorker(HandlerStartThread, request)) LocalFree(request);
}

DWORD OpenSupportLink() {
    char link[kLinkChars + 1] = "";
    if (!agent::ReadCustomizationFileString("hub", "CustSupportLink", link, sizeof link))
        ReadAgentProtectedString("Links", "Support", link, sizeof link);
    if (!link[0]) return ERROR_INVALID_DATA;
    return OpenLink(link, "support");
}

}  // namespace vd::actions
