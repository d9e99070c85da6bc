#pragma once
// The menu model built from application definitions: items placed in nested
// popups (menu_merge.h), and one handler entry per distinct handler class.
// Items and handler entries are shared (reference-counted) between the model
// and whatever shows it; the model itself is counted with AddRef/Release so it
// can travel in a window message and be held with ComPtr<MenuModel>.
#include <windows.h>
#include <msxml.h>

#include <memory>
#include <string>
#include <vector>

#include "adf/menu_merge.h"
#include "support/owners.h"

namespace vd::adf {

// One handler class of the model. The object pointer is a cache filled by
// whoever shows the menu and released after each popup.
struct HandlerEntry {
    CLSID clsid{};
    ComPtr<IUnknown> object;
    bool refetch = true;
};

class MenuModel {
public:
    // A new empty model with one reference, or null when out of memory.
    static MenuModel* Create();

    ULONG AddRef();
    ULONG Release();

    MenuItemList& items() { return items_; }
    const MenuItemList& items() const { return items_; }
    std::vector<HandlerEntryPtr>& handlers() { return handlers_; }
    const std::vector<HandlerEntryPtr>& handlers() const { return handlers_; }

    // The entry of `clsid`, created and appended when the model has none.
    HandlerEntryPtr HandlerFor(const CLSID& clsid);

private:
    MenuModel() = default;
    ~MenuModel() = default;

    volatile LONG refs_ = 1;
    MenuItemList items_;
    std::vector<HandlerEntryPtr> handlers_;
};

// Merges the menu placements of one definition's root, as read by the XML
// class, into the model (MergePlacements); "clsid" texts become the model's
// handler entries.
void MergeDefinition(IXMLElement* root, MenuModel* model);

}  // namespace vd::adf
