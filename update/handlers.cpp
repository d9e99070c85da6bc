#include "handlers.h"

#include <cstring>

#include "netmonitor/connection_monitor.h"
#include "handler_types.h"
#include "support/keyed_object.h"
#include "update_log.h"
#include "update_queue.h"
#include "vdupdate.h"

namespace vd {

namespace {

template <typename T>
CHandler* Make(Config& config, int priority, const std::string& source) {
    return new T(config, priority, source);
}

// The handler types, in the order in which they are tried.
const struct HandlerType {
    const char* tag;
    bool fromDefinition;
    int priority;
    CHandler* (*create)(Config&, int, const std::string&);
} kHandlerTypes[] = {
    {"AlertPing", false, SYNCHRONOUS, Make<AlertPingHandler>},
    {"NewsPing", false, SYNCHRONOUS, Make<NewsPingHandler>},
    {"senddata", true, ASYNCHRONOUS, Make<SendDataHandler>},
    {"update", true, SYNCHRONOUS, Make<UpdateInfoHandler>},
};

}  // namespace

std::string CHandler::DisplayName() const {
    if (serviceName_.empty()) return source_;
    if (_stricmp(serviceName_.c_str(), "SendData") == 0) return serviceName_ + " (" + source_ + ")";
    return serviceName_;
}

int CHandler::CreateHandlersWithPriority(const adf::Definition& definition, UpdateQueue& queue, int priority) {
    const bool filtered = priority >= 0;
    const char* path = definition.path.c_str();
    int added = 0;
    for (const HandlerType& type : kHandlerTypes) {
        if (!type.fromDefinition) continue;
        ComPtr<IXMLElement> element = adf::ChildByTag(definition.root.get(), type.tag);
        if (!element || queue.Holds(definition.path, type.tag)) continue;
        if (filtered && type.priority != priority) {
            UpdateLog("CHandler::CreateHandlersWithPriority: NOT Adding %s handler of %s to the list because the "
                      "desired priority does not match", type.tag, path);
            continue;
        }
        CHandler* handler = type.create(queue.config(), type.priority, definition.path);
        if (handler->Init(&definition, element.get())) {
            if (filtered) UpdateLog("CHandler::CreateHandlersWithPriority: Adding %s handler of %s to the list", type.tag, path);
            queue.Append(handler);
            ++added;
        } else {
            if (filtered)
                UpdateLog("CHandler::CreateHandlersWithPriority: Failed to add %s handler of %s to the list", type.tag, path);
            delete handler;
        }
    }
    return added;
}

CHandler* CHandler::CreateBuiltIn(const char* tag, Config& config) {
    for (const HandlerType& type : kHandlerTypes) {
        if (type.fromDefinition || _stricmp(type.tag, tag) != 0) continue;
        CHandler* handler = type.create(config, type.priority, type.tag);
        if (handler->Init(nullptr, nullptr)) return handler;
        delete handler;
    }
    return nullptr;
}

DWORD NewsPingHandler::Run() {
    UpdateLogLine("NewsPingHandler: the news check is not part of this build; NO_UPDATE.");
    return NO_UPDATE;
}

int SendDataHandler::Init(const adf::Definition*, IXMLElement* element) {
    std::string text;
    adf::ElementAttribute(element, "clsid", &text);
    return adf::ParseClsid(text, &sender_) && !IsEqualCLSID(sender_, CLSID{}) ? 1 : 0;
}

DWORD SendDataHandler::Run() {
    if (IsInternetConnected(0, 1) != 1) return NO_INTERNET_CONN;
    ComPtr<IVdDataSender> sender;
    if (FAILED(CreateKeyedObject(sender_, IID_IVdDataSender, sender.receiveVoid())) || !sender) return UPDATE_ERROR;
    sender->SendData();
    sender.reset();
    CoFreeUnusedLibraries();
    serviceName_ = "SendData";
    return DATA_SENT;
}

}  // namespace vd
