/*
 * Implements MenuModel's reference counting and handler registry, and joins the platform's XML
 * elements and CLSID parsing to the merge rules. XmlDefinitionElement presents an IXMLElement
 * through DefinitionElement. ModelHandlers turns "clsid" text into the model's shared handler
 * entries. MergeDefinition runs MergePlacements over a root with both.
 */
#include "menu_model.h"

#include <new>

#include "adf.h"

namespace vd::adf {

// nothrow new yields null instead of throwing when memory runs out, and the new model starts with
// refs_ at 1.
MenuModel* MenuModel::Create() { return new (std::nothrow) MenuModel(); }

ULONG MenuModel::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG MenuModel::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    // The last Release deletes the model, dropping its references to items and handler entries.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// The linear search keeps one entry per class, so every item naming the same class shares it.
HandlerEntryPtr MenuModel::HandlerFor(const CLSID& clsid) {
    for (const HandlerEntryPtr& entry : handlers_) {
        if (IsEqualCLSID(entry->clsid, clsid)) return entry;
    }
    auto entry = std::make_shared<HandlerEntry>();
    entry->clsid = clsid;
    handlers_.push_back(entry);
    return entry;
}

namespace {

// An element of the XML class's tree.
class XmlDefinitionElement : public DefinitionElement {
public:
    explicit XmlDefinitionElement(ComPtr<IXMLElement> element) : element_(std::move(element)) {}

    std::string Tag() const override { return ElementTag(element_.get()); }

    bool Attribute(const char* name, std::string* value) const override {
        return ElementAttribute(element_.get(), name, value);
    }

    std::vector<std::unique_ptr<DefinitionElement>> Children() const override {
        std::vector<std::unique_ptr<DefinitionElement>> children;
        for (ComPtr<IXMLElement>& child : ElementChildren(element_.get()))
            children.push_back(std::make_unique<XmlDefinitionElement>(std::move(child)));
        return children;
    }

private:
    ComPtr<IXMLElement> element_;
};

class ModelHandlers : public HandlerSource {
public:
    explicit ModelHandlers(MenuModel* model) : model_(model) {}

    HandlerEntryPtr ForClass(const std::string& clsidText) override {
        CLSID clsid;
        // Text that is not a braced CLSID gives no handler. A braced all-zero CLSID still gets an
        // entry here.
        if (!ParseClsid(clsidText, &clsid)) return nullptr;
        return model_->HandlerFor(clsid);
    }

private:
    MenuModel* model_;
};

}  // namespace

void MergeDefinition(IXMLElement* root, MenuModel* model) {
    if (!root || !model) return;
    root->AddRef();
    ModelHandlers handlers(model);
    MergePlacements(XmlDefinitionElement(ComPtr<IXMLElement>(root)), model->items(), handlers);
}

}  // namespace vd::adf
