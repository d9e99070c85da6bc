#include "item_state.h"

#include "support/keyed_object.h"
#include "popup_menu.h"
#include "support/wide_text.h"

namespace vd::tray {

LONG QueryItemState(RunningKeyedFactories& running, const adf::MenuItem& item) {
    const adf::HandlerEntry* handler = item.handler.get();
    ComPtr<IMenuHandler> object;
    if (item.flags & adf::MENU_ITEM_SHOW_WHEN_RUNNING) {
        if (!handler || FAILED(running.CreateObject(handler->clsid, IID_IMenuHandler, object.receiveVoid())))
            return 0;
    }
    LONG state = MENU_STATE_SHOWN | MENU_STATE_ENABLED;
    if (item.flags & adf::MENU_ITEM_PREHANDLER) {
        if (!object && (!handler || FAILED(CreateKeyedObject(handler->clsid, IID_IMenuHandler,
                                                             object.receiveVoid()))))
            return 0;
        const std::wstring data = Widen(item.actionData.c_str());
        object->QueryState(item.id, item.actionData.empty() ? nullptr : data.c_str(), &state);
    }
    return state;
}

ComPtr<IMenuHandler> HandlerOfItem(const adf::MenuItem& item) {
    ComPtr<IMenuHandler> handler;
    if (!item.handler) return handler;
    adf::HandlerEntry& entry = *item.handler;
    if (entry.refetch || !entry.object) {
        entry.object.reset();
        if (FAILED(CreateKeyedObject(entry.clsid, IID_IMenuHandler, entry.object.receiveVoid()))) return handler;
        entry.refetch = false;
    }
    entry.object.As(IID_IMenuHandler, &handler);
    return handler;
}

void ReleaseHandlerObjects(adf::MenuModel* model) {
    for (const adf::HandlerEntryPtr& entry : model->handlers()) {
        entry->object.reset();
        entry->refetch = true;
    }
}

}  // namespace vd::tray
