#pragma once
// The state of a menu item as its handler class answers it, and the handler
// object an item's command goes to. COM must be initialized.
#include <windows.h>

#include "adf/menu_model.h"
#include "support/keyed_object.h"
#include "vdagent.h"

namespace vd::tray {

// State bits of the item (popup_menu.h): 0 when a show-when-running item's
// class has no running object or a prehandler item's handler cannot be had;
// else 3, or what the prehandler leaves. Running objects come through the
// calling apartment's kept factories.
LONG QueryItemState(RunningKeyedFactories& running, const adf::MenuItem& item);

// The item's handler object, cached in its handler entry for the popup.
// Null when the item has no handler class or it cannot be created.
ComPtr<IMenuHandler> HandlerOfItem(const adf::MenuItem& item);

// After a popup: every handler entry drops its cached object.
void ReleaseHandlerObjects(adf::MenuModel* model);

}  // namespace vd::tray
