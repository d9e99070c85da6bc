#include "menu_actions.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "customization/customization.h"
#include "agent_features.h"
#include "item_state.h"
#include "support/keyed_object.h"
#include "links.h"
#include "support/settings.h"
#include "support/process.h"
#include "support/wide_text.h"
#include "support/worker_thread.h"

namespace vd::agent {

using actions::HandlerStartRequest;
using actions::IsOpenableLink;
using actions::IsRegistryLink;
using actions::ParseHandlerStartRequest;
using actions::ParseRegistryLink;
using actions::RegistryLink;

namespace {

constexpr DWORD kLinkChars = 2084;
constexpr DWORD kRegistryLinkChars = 519;
constexpr DWORD kMessageStartFailed = 3;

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
    ProcessOptions options;
    options.desktop = "winsta0\\default";
    options.creationFlags = NORMAL_PRIORITY_CLASS;
    options.directory = directory.empty() ? nullptr : directory.c_str();
    return StartProcess("\"" + std::string(shortPath) + "\" " + request.arguments, options) == 0;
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

void HandlerStartThread(AgentState& agent, CoTaskMem<wchar_t> request) {
    ComApartment apartment;
    if (apartment.result() == S_OK) {
        const bool started = RunHandlerStart(request.get());
        request.reset();
        if (!started) {
            char text[512];
            agent.resources.FormatModuleMessage(kMessageStartFailed, text, sizeof text, nullptr);
            MessageBoxA(agent.window, text, agent.productName, MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);
        }
    }
}

}  // namespace

DWORD OpenLink(AgentState& agent, const char* link, const char* source) {
    if (!IsOpenableLink(link)) {
        agent.log.Format(kAgentLogCategory, "OpenLink: refused %s link '%.200s'", source, link);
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
    return value[0] ? value : actions::kMakerHomePage;
}

void ExecuteMenuItem(AgentState& agent, const adf::MenuItem& item) {
    if (item.action == adf::MenuAction::Url) {
        const std::string link = ResolveMenuLink(item.actionData);
        if (!link.empty()) OpenLink(agent, link.c_str(), "menu");
        return;
    }
    ComPtr<IMenuHandler> handler = tray::HandlerOfItem(item);
    if (!handler) return;
    const std::wstring data = Widen(item.actionData.c_str());
    handler->Execute(item.id, item.actionData.empty() ? nullptr : data.c_str());
}

void StartHandler(AgentState& agent, wchar_t* request) {
    CoTaskMem<wchar_t> owned(request);
    std::function<void()> body;
    try {
        auto handedOver = std::make_shared<CoTaskMem<wchar_t>>(std::move(owned));
        body = [&agent, handedOver] {
            ModuleLockRelease release(agent);
            HandlerStartThread(agent, std::move(*handedOver));
        };
    } catch (...) {
        return;  // out of memory: the request is freed by its owner
    }
    agent.Lock();
    if (StartDetachedThread(std::move(body)) != 0) agent.Unlock();
}

DWORD OpenSupportLink(AgentState& agent) {
    char link[kLinkChars + 1] = "";
    char file[MAX_PATH] = "";
    CustomizationFile(file, sizeof file);
    if (file[0])
        ReadIniString("hub", "CustSupportLink", link, sizeof link);
    else
        ReadAgentProtectedString("Links", "Support", link, sizeof link);
    if (!link[0]) return ERROR_INVALID_DATA;
    return OpenLink(agent, link, "support");
}

}  // namespace vd::agent
