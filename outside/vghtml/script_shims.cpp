/*
 * Builds small script-visible IDispatch objects whose members are C++ callbacks looked up by name.
 * ShimObject keeps its members in the order they were added and gives out DISPIDs as position plus
 * one, so GetIDsOfNames and Invoke agree through the members_ vector. CreateDocumentShim sends
 * write and writeln to a text sink, joining each call's arguments. CreateLocationShim answers
 * search, toString and href with strings copied at creation. Each returned object starts with the
 * single reference that its caller owns.
 */
#include "outside/vghtml/script_shims.h"

#include <new>
#include <vector>

#include "support/wide_text.h"

namespace vd::html {

namespace {

// A dispatch object whose members are named functions of its arguments.
class ShimObject final : public IDispatch {
public:
    using Member = std::function<HRESULT(DISPPARAMS*, VARIANT*)>;
    // Only the name pointer is stored, so a name must outlive the object; the shims pass string
    // literals.
    void Add(const wchar_t* name, Member member) { members_.push_back({name, std::move(member)}); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        // The object deletes itself when the count reaches zero; refs_ starts at 1 for the
        // creator's reference.
        if (!left) delete this;
        return ULONG(left);
    }
    // No type information is offered, so scripts bind late by name through GetIDsOfNames.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids || !count) return E_INVALIDARG;
        // Every id starts as DISPID_UNKNOWN, so the caller sees a defined value for each name that
        // is not matched.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        for (size_t m = 0; m < members_.size(); ++m) {
            // Only names[0] is looked up, case-insensitively. When more than one name is passed,
            // the call returns DISP_E_UNKNOWNNAME even after the member is found.
            if (_wcsicmp(members_[m].name, names[0]) == 0) {
                // DISPIDs start at 1: the third member added gets 3.
                ids[0] = DISPID(m + 1);
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        try {
            const size_t index = size_t(id) - 1;
            // DISPID_VALUE: the object used as a value (location as text).
            if (id == DISPID_VALUE) return members_.empty() ? DISP_E_MEMBERNOTFOUND : members_.back().call(params, result);
            // A negative id converts to a huge index, and 0 is handled above, so only ids 1
            // through members_.size() reach a member.
            if (id < 1 || index >= members_.size()) return DISP_E_MEMBERNOTFOUND;
            return members_[index].call(params, result);
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    struct Entry {
        const wchar_t* name;
        Member call;
    };
    LONG refs_ = 1;
    std::vector<Entry> members_;
};

HRESULT PutText(const std::string& text, VARIANT* result) {
    // When the caller wants no result, the call succeeds without allocating.
    if (!result) return S_OK;
    VariantInit(result);
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(Widen(text.c_str()).c_str());
    // A null BSTR after SysAllocString means the allocation failed.
    return V_BSTR(result) ? S_OK : E_OUTOFMEMORY;
}

// The arguments as text, in the order the script gave them.
std::string ArgumentsText(DISPPARAMS* params) {
    std::string text;
    if (!params) return text;
    // DISPPARAMS holds the arguments last-first, so counting down from cArgs restores script
    // order: write("a", "b") arrives as rgvarg {"b", "a"} and gives "ab".
    for (UINT i = params->cArgs; i > 0; --i) {
        VARIANT value;
        VariantInit(&value);
        // VARIANT_ALPHABOOL makes booleans "True" or "False"; an argument that cannot be converted
        // is skipped without an error.
        if (SUCCEEDED(VariantChangeType(&value, &params->rgvarg[i - 1], VARIANT_ALPHABOOL, VT_BSTR)))
            text += Narrow(V_BSTR(&value));
        VariantClear(&value);
    }
    return text;
}

}  // namespace

IDispatch* CreateDocumentShim(std::function<void(const std::string&)> write) {
    auto* document = new (std::nothrow) ShimObject();
    // Returns nullptr when allocation fails; otherwise the caller holds the only reference.
    if (!document) return nullptr;
    document->Add(L"write", [write](DISPPARAMS* params, VARIANT* result) {
        // The argument texts are joined with no separator, and result is left empty because write
        // returns nothing.
        write(ArgumentsText(params));
        if (result) VariantInit(result);
        return S_OK;
    });
    document->Add(L"writeln", [write](DISPPARAMS* params, VARIANT* result) {
        write(ArgumentsText(params) + "\n");
        if (result) VariantInit(result);
        return S_OK;
    });
    return document;
}

IDispatch* CreateLocationShim(const std::string& href, const std::string& search) {
    auto* location = new (std::nothrow) ShimObject();
    if (!location) return nullptr;
    // The lambdas capture search and href by copy, so later changes to the caller's strings do not
    // reach scripts.
    location->Add(L"search", [search](DISPPARAMS*, VARIANT* result) { return PutText(search, result); });
    location->Add(L"toString", [href](DISPPARAMS*, VARIANT* result) { return PutText(href, result); });
    // href is added last so that DISPID_VALUE, used when a script treats location as a value,
    // yields href.
    location->Add(L"href", [href](DISPPARAMS*, VARIANT* result) { return PutText(href, result); });
    return location;
}

}  // namespace vd::html
