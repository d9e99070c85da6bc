// What an alert shows, told to screen readers and other accessibility
// clients: the window's client object is named by the title and described
// by the body; its children are the links, each named by its text, which
// the client can locate, select and open as a click would.
#include <windows.h>
#include <oleacc.h>

#include <new>

#include "alert_state.h"
#include "support/system_function.h"

namespace vd::ui {
namespace {

// Active Accessibility came with Windows 98 and 2000: older systems have no
// one to ask the alert for its object, and the alert answers nothing.
using ObjectFromWindow = HRESULT(STDAPICALLTYPE*)(HWND, DWORD, REFIID, void**);
using ResultFromObject = LRESULT(STDAPICALLTYPE*)(REFIID, WPARAM, LPUNKNOWN);

HRESULT AccessibleParentOf(HWND window, IDispatch** parent) {
    static const auto objectFromWindow = SystemFunctionAs<ObjectFromWindow>("oleacc.dll", "AccessibleObjectFromWindow");
    if (!objectFromWindow) return E_NOTIMPL;
    return objectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch, reinterpret_cast<void**>(parent));
}


BSTR BstrOf(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (result && length) MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), result, length);
    return result;
}

VARIANT ChildVariant(LONG child) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = child;
    return v;
}

class AlertAccessible final : public IAccessible {
public:
    explicit AlertAccessible(HWND window) : window_(window) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (!left) delete this;
        return left;
    }

    // IDispatch: clients of this object use the interface's own methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        return AccessibleParentOf(window_, parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        AlertWindowState* s = Live();
        if (!s) return RPC_E_DISCONNECTED;
        *count = static_cast<LONG>(s->links.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        if (!child) return E_POINTER;
        *child = nullptr;
        return S_FALSE;  // the links are simple elements of this object
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        *name = BstrOf(id ? s->links[id - 1].text : s->title);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
        if (value) *value = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!description) return E_POINTER;
        *description = nullptr;
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        if (id) return S_FALSE;
        *description = BstrOf(BodyText());
        return *description ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        *role = ChildVariant(id ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_ALERT);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        LONG flags = id ? STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED : STATE_SYSTEM_FOCUSABLE;
        const bool focused = GetFocus() == window_;
        if (id && s->selected == id - 1) flags |= focused ? STATE_SYSTEM_FOCUSED : STATE_SYSTEM_SELECTED;
        if (!id && focused && s->selected < 0) flags |= STATE_SYSTEM_FOCUSED;
        if (id && s->links[id - 1].hover) flags |= STATE_SYSTEM_HOTTRACKED;
        *state = ChildVariant(flags);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        if (help) *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        if (shortcut) *shortcut = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        VariantInit(focus);
        AlertWindowState* s = Live();
        if (!s) return RPC_E_DISCONNECTED;
        if (GetFocus() != window_) return S_FALSE;
        *focus = ChildVariant(s->selected >= 0 ? s->selected + 1 : CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        VariantInit(selection);
        AlertWindowState* s = Live();
        if (!s) return RPC_E_DISCONNECTED;
        if (s->selected < 0) return S_FALSE;
        *selection = ChildVariant(s->selected + 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!action) return E_POINTER;
        *action = nullptr;
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        if (!id) return S_FALSE;
        *action = SysAllocString(L"Jump");
        return *action ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        if (!id) return E_INVALIDARG;
        if (flags & SELFLAG_TAKEFOCUS) SetFocus(window_);
        if (flags & (SELFLAG_TAKESELECTION | SELFLAG_TAKEFOCUS)) SelectAlertLink(window_, s, id - 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        RECT r;
        if (id) {
            const AlertLinkEntry& link = s->links[id - 1];
            UnionRect(&r, &link.textRect, &link.iconRect);
        } else {
            GetClientRect(window_, &r);
        }
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        *left = r.left;
        *top = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        VariantInit(end);
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(start, &s, &id); FAILED(found)) return found;
        const LONG count = static_cast<LONG>(s->links.size());
        LONG to = 0;
        switch (direction) {
        case NAVDIR_FIRSTCHILD: to = id ? 0 : 1; break;
        case NAVDIR_LASTCHILD: to = id ? 0 : count; break;
        case NAVDIR_NEXT: case NAVDIR_DOWN: to = id && id < count ? id + 1 : 0; break;
        case NAVDIR_PREVIOUS: case NAVDIR_UP: to = id > 1 ? id - 1 : 0; break;
        default: return E_INVALIDARG;
        }
        if (!to) return S_FALSE;
        *end = ChildVariant(to);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        if (!child) return E_POINTER;
        VariantInit(child);
        AlertWindowState* s = Live();
        if (!s) return RPC_E_DISCONNECTED;
        POINT p = {x, y};
        ScreenToClient(window_, &p);
        RECT client;
        GetClientRect(window_, &client);
        if (!PtInRect(&client, p)) return S_FALSE;
        LONG found = CHILDID_SELF;
        for (size_t i = 0; i < s->links.size(); ++i)
            if (PtInRect(&s->links[i].textRect, p) || PtInRect(&s->links[i].iconRect, p))
                found = static_cast<LONG>(i + 1);
        *child = ChildVariant(found);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        AlertWindowState* s = nullptr;
        LONG id = 0;
        if (const HRESULT found = Lookup(child, &s, &id); FAILED(found)) return found;
        if (!id) return E_INVALIDARG;
        // Opened from the window's own queue, as a click would be: the
        // owner's callback may show dialogs or destroy the window.
        PostMessageA(window_, WM_VDALERT_OPENLINK, static_cast<WPARAM>(id - 1), 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~AlertAccessible() = default;

    AlertWindowState* Live() const {
        if (!IsWindow(window_)) return nullptr;
        AlertWindowState* s = StateOf(window_);
        return s && s->valid ? s : nullptr;
    }

    // The live state and the child id of `v` (0 for the alert itself,
    // 1..links for a link), or what to answer the client instead.
    HRESULT Lookup(const VARIANT& v, AlertWindowState** s, LONG* id) const {
        *s = Live();
        if (!*s) return RPC_E_DISCONNECTED;
        if (v.vt != VT_I4 || v.lVal < 0 || v.lVal > static_cast<LONG>((*s)->links.size())) return E_INVALIDARG;
        *id = v.lVal;
        return S_OK;
    }

    std::string BodyText() const {
        HWND body = GetDlgItem(window_, kBodyControlId);
        const int length = body ? GetWindowTextLengthA(body) : 0;
        if (length <= 0) return std::string();
        std::string text(static_cast<size_t>(length) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowTextA(body, &text[0], length + 1)));
        return text;
    }

    LONG references_ = 1;
    HWND window_;
};

}  // namespace

LRESULT AnswerAccessibilityRequest(HWND window, WPARAM flags, LPARAM objectId) {
    static const auto resultFromObject = SystemFunctionAs<ResultFromObject>("oleacc.dll", "LresultFromObject");
    if (!resultFromObject || static_cast<LONG>(objectId) != static_cast<LONG>(OBJID_CLIENT)) return 0;
    auto* object = new (std::nothrow) AlertAccessible(window);
    if (!object) return 0;
    const LRESULT result = resultFromObject(__uuidof(IAccessible), flags, object);
    object->Release();
    // A failure (COM not started on this thread) leaves the request to the system's proxy.
    return FAILED(static_cast<HRESULT>(result)) ? 0 : result;
}

}  // namespace vd::ui
