// The site lock seen from a test container: a client site with a service
// provider, a browser whose page and window chain are scripting objects.
#include <gtest/gtest.h>
#include <exdisp.h>
#include <ole2.h>
#include <servprov.h>
#include <shlguid.h>
#include <urlmon.h>

#include <map>
#include <string>

#include "dispatch_call.h"
#include "fake_html_document.h"
#include "support/owners.h"
#include "site_lock.h"
#include "support/testing/testkit.h"
#include "vdscindx.h"

namespace vd::secindex {
namespace {

// Reference counting for the stack-held fakes: they outlive every user.
#define FAKE_UNKNOWN_REFS                                     \
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }      \
    STDMETHODIMP_(ULONG) Release() override { return 1; }

// A scripting object with named properties (objects or texts).
class FakeScriptObject : public IDispatch {
public:
    std::map<std::wstring, IDispatch*> objects;
    std::map<std::wstring, std::wstring> texts;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    FAKE_UNKNOWN_REFS
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override {
        names_.push_back(names[0]);
        *id = DISPID(names_.size());
        return objects.count(names[0]) || texts.count(names[0]) ? S_OK : DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (!(flags & DISPATCH_PROPERTYGET) || id < 1 || size_t(id) > names_.size()) return DISP_E_MEMBERNOTFOUND;
        const std::wstring& name = names_[size_t(id) - 1];
        VariantInit(result);
        if (objects.count(name)) {
            result->vt = VT_DISPATCH;
            result->pdispVal = objects[name];
            if (result->pdispVal) result->pdispVal->AddRef();
        } else {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(texts[name].c_str());
        }
        return S_OK;
    }

private:
    std::vector<std::wstring> names_;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class FakeBrowser : public IWebBrowserApp {
public:
    std::wstring location;
    IDispatch* document = nullptr;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IWebBrowser) ||
            IsEqualIID(iid, IID_IWebBrowserApp)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    FAKE_UNKNOWN_REFS
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP GoBack() override { return E_NOTIMPL; }
    STDMETHODIMP GoForward() override { return E_NOTIMPL; }
    STDMETHODIMP GoHome() override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Navigate(BSTR URL, VARIANT *Flags, VARIANT *TargetFrameName, VARIANT *PostData, VARIANT *Headers) override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT *Level) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP get_Application(IDispatch **ppDisp) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch **ppDisp) override { return E_NOTIMPL; }
    STDMETHODIMP get_Container(IDispatch **ppDisp) override { return E_NOTIMPL; }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR *Type) override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG Left) override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG Top) override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG Width) override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG *pl) override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG Height) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR *LocationName) override { return E_NOTIMPL; }
    STDMETHODIMP get_Busy(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP Quit() override { return E_NOTIMPL; }
    STDMETHODIMP ClientToWindow(int *pcx, int *pcy) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR Property, VARIANT vtValue) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperty(BSTR Property, VARIANT *pvtValue) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR *Name) override { return E_NOTIMPL; }
    STDMETHODIMP get_HWND(SHANDLE_PTR *pHWND) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR *FullName) override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR *Path) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(VARIANT_BOOL Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL *pBool) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR *StatusText) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusText(BSTR StatusText) override { return E_NOTIMPL; }
    STDMETHODIMP get_ToolBar(int *Value) override { return E_NOTIMPL; }
    STDMETHODIMP put_ToolBar(int Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL *Value) override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL *pbFullScreen) override { return E_NOTIMPL; }
    STDMETHODIMP put_FullScreen(VARIANT_BOOL bFullScreen) override { return E_NOTIMPL; }
    STDMETHODIMP get_Document(IDispatch** out) override {
        *out = document;
        if (document) document->AddRef();
        return document ? S_OK : E_FAIL;
    }
    STDMETHODIMP get_LocationURL(BSTR* out) override {
        *out = SysAllocString(location.c_str());
        return S_OK;
    }
};
#pragma GCC diagnostic pop

class FakeSite : public IOleClientSite, public IServiceProvider, public IVdTrustedContainer {
public:
    bool offersServices = true;
    FakeBrowser* browser = nullptr;
    const wchar_t* trustedText = nullptr;  // offers the trusted-container service when set
    std::wstring documentUrl;
    IOleContainer* container = nullptr;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
            *out = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(iid, IID_IServiceProvider) && offersServices)
            *out = static_cast<IServiceProvider*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    FAKE_UNKNOWN_REFS
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** out) override {
        *out = nullptr;
        if (assign != OLEGETMONIKER_TEMPFORUSER || which != OLEWHICHMK_CONTAINER || documentUrl.empty())
            return E_FAIL;
        return CreateURLMonikerEx(nullptr, documentUrl.c_str(), out, URL_MK_UNIFORM);
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override {
        *out = container;
        return container ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return E_NOTIMPL; }
    STDMETHODIMP OnShowWindow(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override {
        *out = nullptr;
        if (IsEqualGUID(service, IID_IVdTrustedContainer) && IsEqualIID(iid, IID_IVdTrustedContainer) && trustedText) {
            *out = static_cast<IVdTrustedContainer*>(this);
            return S_OK;
        }
        if (IsEqualGUID(service, SID_SWebBrowserApp) && browser) return browser->QueryInterface(iid, out);
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetContainerText(BSTR* text) override {
        *text = SysAllocString(trustedText);
        return S_OK;
    }
};

// A browser window: navigator with a user agent, its top window, location
// and (optionally) the window that opened it.
struct FakeWindow {
    FakeScriptObject window, navigator, location;
    FakeWindow(const wchar_t* userAgent, const wchar_t* href) {
        navigator.texts[L"userAgent"] = userAgent;
        location.texts[L"href"] = href;
        window.objects[L"navigator"] = &navigator;
        window.objects[L"location"] = &location;
        window.objects[L"top"] = &window;
    }
    void OpenedBy(FakeWindow& opener) { window.objects[L"opener"] = &opener.window; }
};

constexpr wchar_t kModern[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
constexpr wchar_t kOld[] = L"Mozilla/2.0 (compatible; MSIE 3.02; Windows 95)";

// A browser showing `url`, whose document's script object is `script`, held
// by a client site that reports `documentUrl` for the page.
struct BrowserHost {
    BrowserHost(FakeScriptObject& script, const wchar_t* url, const wchar_t* documentUrl) {
        document.objects[L"script"] = &script;
        browser.location = url;
        browser.document = &document;
        site.browser = &browser;
        site.documentUrl = documentUrl;
    }
    FakeScriptObject document;
    FakeBrowser browser;
    FakeSite site;
};

class SiteLockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DWORD exitCode = 1;
        const std::string command = "regsvr32 /s \"" + vd::testing::BinDir() + "\\VdScIndx.dll\"";
        ASSERT_TRUE(vd::testing::RunProcess(command, 30000, &exitCode));
    }
    void SetUp() override {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CoVdSecurityIndex, nullptr, CLSCTX_INPROC_SERVER, IID_IVdSecurityIndex,
                                         index.receiveVoid()));
        ASSERT_EQ(S_OK, index.As(IID_IOleObject, &ole));
    }
    void TearDown() override {
        if (ole) ole->SetClientSite(nullptr);
    }
    bool Allowed() {
        VARIANT_BOOL flag;
        Bstr id(SysAllocString(L"kdr"));
        const HRESULT hr = index->IsVandrelApp(id.get(), &flag);
        EXPECT_TRUE(hr == S_OK || hr == E_ACCESSDENIED) << std::hex << hr;
        return hr == S_OK;
    }

    ComApartment apartment;
    ComPtr<IVdSecurityIndex> index;
    ComPtr<IOleObject> ole;
};

TEST_F(SiteLockTest, BrowserPagesOnTheSuitesHostsOnly) {
    struct Row { const wchar_t* page; const wchar_t* document; bool allowed; };
    const Row rows[] = {
        {L"http://www.vandrelnet.com/dash/index.htm", L"http://www.vandrelnet.com/dash/index.htm", true},
        {L"https://secure.vandrelnet.co.uk:8443/a.htm", L"https://secure.vandrelnet.co.uk:8443/a.htm", true},
        {L"http://vandrel.com/", L"http://vandrel.com/", true},
        {L"http://vandrelnet.co.uk/", L"http://vandrelnet.co.uk/", false},           // bare three-label name
        {L"http://www.evilvandrelnet.com/", L"http://www.evilvandrelnet.com/", false},
        {L"http://www.vandrelnet.com.evil.org/", L"http://www.vandrelnet.com.evil.org/", false},
        {L"http://www.other.com/frame.htm", L"http://www.vandrelnet.com/", false},   // framed by another host
        {L"file:///C:/pages/index.htm", L"file:///C:/pages/index.htm", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.page);
        SetUp();
        FakeWindow page(kModern, row.page);
        BrowserHost host(page.window, row.page, row.document);
        EXPECT_FALSE(Allowed());
        EXPECT_EQ(S_OK, ole->SetClientSite(&host.site));
        EXPECT_EQ(row.allowed, Allowed());
        IOleClientSite* held = nullptr;
        EXPECT_EQ(S_OK, ole->GetClientSite(&held));
        EXPECT_EQ(static_cast<IOleClientSite*>(&host.site), held);
        TearDown();
    }
}

TEST_F(SiteLockTest, OldBrowsersWalkTopWindowsAndOpeners) {
    struct Row { const wchar_t* topHref; const wchar_t* openerHref; bool allowed; };
    const Row rows[] = {
        {L"http://www.vandrelnet.com/top.htm", L"http://www.vandrel.com/start.htm", true},
        {L"http://www.vandrelnet.com/top.htm", L"http://www.elsewhere.org/", false},
        {L"http://www.elsewhere.org/", L"http://www.vandrel.com/start.htm", false},
        {L"http://www.vandrelnet.com/top.htm", nullptr, true},  // no opener
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.topHref);
        SetUp();
        FakeWindow top(kOld, row.topHref);
        FakeWindow frame(kOld, L"http://www.vandrelnet.com/page.htm");
        frame.window.objects[L"top"] = &top.window;
        FakeWindow opener(kOld, row.openerHref ? row.openerHref : L"");
        if (row.openerHref) top.OpenedBy(opener);
        BrowserHost host(frame.window, L"http://www.vandrelnet.com/page.htm", L"http://www.vandrelnet.com/page.htm");
        ole->SetClientSite(&host.site);
        EXPECT_EQ(row.allowed, Allowed());
        TearDown();
    }
    // A page script may overwrite "opener" with a text: refused, not followed.
    {
        SetUp();
        FakeWindow top(kOld, L"http://www.vandrelnet.com/page.htm");
        top.window.texts[L"opener"] = L"http://www.vandrelnet.com/";
        BrowserHost host(top.window, L"http://www.vandrelnet.com/page.htm", L"http://www.vandrelnet.com/page.htm");
        ole->SetClientSite(&host.site);
        EXPECT_FALSE(Allowed());
        TearDown();
    }
    // Windows that open each other forever end in a refusal.
    SetUp();
    FakeWindow loop(kOld, L"http://www.vandrelnet.com/page.htm");
    loop.OpenedBy(loop);
    BrowserHost host(loop.window, L"http://www.vandrelnet.com/page.htm", L"http://www.vandrelnet.com/page.htm");
    ole->SetClientSite(&host.site);
    EXPECT_FALSE(Allowed());
}

// Without a browser, the page document held by the site's container decides.
TEST_F(SiteLockTest, DocumentsOutsideABrowser) {
    struct Row { const wchar_t* document; const wchar_t* moniker; bool allowed; };
    const Row rows[] = {
        {L"http://www.vandrelnet.net/index.htm", L"http://www.vandrelnet.net/index.htm", true},
        {L"http://www.vandrelnet.net/index.htm", L"http://www.vandrel.com/index.htm", false},
        {L"http://www.elsewhere.org/index.htm", L"http://www.elsewhere.org/index.htm", false},
        {L"file:///C:/pages/index.htm", L"file:///C:/pages/index.htm", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.document << " / " << row.moniker);
        SetUp();
        testing::FakeHtmlDocument document;
        document.url = row.document;
        testing::FakeOleContainer container;
        container.document = &document;
        FakeSite site;
        site.container = &container;
        site.documentUrl = row.moniker;
        ole->SetClientSite(&site);
        EXPECT_EQ(row.allowed, Allowed());
        TearDown();
    }
}

TEST_F(SiteLockTest, TrustedContainersAndHostNames) {
    struct Row { const wchar_t* text; bool allowed; };
    const Row rows[] = {
        {L"{7E2A9F40-1B6D-4c58-93A1-6D0E8B2F7C35}", true},
        {L"{7E2A9F40-1B6D-4C58-93A1-6D0E8B2F7C35}", false},  // exact text only
        {L"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.text);
        SetUp();
        FakeSite site;
        site.trustedText = row.text;
        ole->SetClientSite(&site);
        EXPECT_EQ(row.allowed, Allowed());
        // Decided: host names change nothing any more.
        EXPECT_EQ(row.allowed ? S_OK : E_ACCESSDENIED, ole->SetHostNames(L"App", kContainerAccessKey));
        TearDown();
    }

    SetUp();
    FakeSite withoutServices;
    withoutServices.offersServices = false;
    ole->SetClientSite(&withoutServices);
    EXPECT_FALSE(Allowed());
    TearDown();

    // The access key before any site decides; a good site later changes nothing.
    SetUp();
    ole->SetClientSite(nullptr);
    EXPECT_FALSE(Allowed());
    EXPECT_EQ(S_OK, ole->SetHostNames(L"App", kContainerAccessKey));
    EXPECT_TRUE(Allowed());
    FakeSite foreign;
    foreign.trustedText = L"wrong";
    ole->SetClientSite(&foreign);
    EXPECT_TRUE(Allowed());
}

}  // namespace
}  // namespace vd::secindex
