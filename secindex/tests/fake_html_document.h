/*
 * Stands in for a page document and its hosting container so the site lock can be tested without a
 * browser. FakeHtmlDocument answers only get_URL, returning whatever the test stored in url, and
 * returns E_NOTIMPL from every other document property, event and method. FakeOleContainer answers
 * the container identities with itself and, once document is set, answers IHTMLDocument2 with that
 * document, which is the path from a container to the page URL. Both objects keep fixed reference
 * counts and are never freed through Release, so the test owns their lifetime and must keep them
 * alive while they are in use.
 */
#pragma once
// A page document that only knows its URL, and the container that holds it:
// what the site lock sees of a page shown outside a browser.
#include <mshtml.h>
#include <ole2.h>

#include <string>

namespace vd::secindex::testing {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Implements IHTMLDocument2 directly, so one object pointer serves every interface in its
// inheritance line.
class FakeHtmlDocument : public IHTMLDocument2 {
public:
    // The address that get_URL reports; set it before the code under test reads the page, since
    // each read copies its value at that moment.
    std::wstring url;

    // IUnknown, IDispatch, IHTMLDocument and IHTMLDocument2 are all answered with the same pointer
    // because each is a base of IHTMLDocument2 in a single inheritance line; no AddRef is made,
    // which matches the fixed counts below.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IHTMLDocument) ||
            IsEqualIID(iid, IID_IHTMLDocument2)) {
            *out = static_cast<IHTMLDocument2*>(this);
            return S_OK;
        }
        *out = nullptr;
        // The out pointer is cleared on failure, as COM requires, so a caller that does not check
        // the result sees null rather than stale data.
        return E_NOINTERFACE;
    }
    // Held on the test's stack; outlives every user.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    // With these fixed values a caller's balanced AddRef and Release calls never reach zero and
    // never delete the object.
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // No type information is offered, so callers can only use the early-bound methods.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Name lookup fails, so script-style late-bound calls such as CallByName cannot reach anything
    // on this document.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // Allocates a new BSTR holding url on each call; the caller owns it and frees it with
    // SysFreeString. An empty url gives a zero-length BSTR, not null.
    STDMETHODIMP get_URL(BSTR* out) override {
        *out = SysAllocString(url.c_str());
        return S_OK;
    }
    // From here on every member returns E_NOTIMPL, so code that depends on the title, domain,
    // location or any other page property gets a failure, as it would from a document that only
    // knows its URL.
    STDMETHODIMP get_Script(IDispatch **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_all(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_body(IHTMLElement **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_activeElement(IHTMLElement **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_images(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_applets(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_links(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_forms(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_anchors(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP put_title(BSTR v) override { return E_NOTIMPL; }
    STDMETHODIMP get_title(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_scripts(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP put_designMode(BSTR v) override { return E_NOTIMPL; }
    STDMETHODIMP get_designMode(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_selection(IHTMLSelectionObject **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_readyState(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_frames(IHTMLFramesCollection2 **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_embeds(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_plugins(IHTMLElementCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP put_alinkColor(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_alinkColor(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_bgColor(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_bgColor(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_fgColor(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_fgColor(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_linkColor(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_linkColor(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_vlinkColor(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_vlinkColor(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_referrer(BSTR *p) override { return E_NOTIMPL; }
    // A site check that reads the location object instead of the URL fails here rather than
    // getting a default.
    STDMETHODIMP get_location(IHTMLLocation **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_lastModified(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_URL(BSTR v) override { return E_NOTIMPL; }
    STDMETHODIMP put_domain(BSTR v) override { return E_NOTIMPL; }
    // The domain is not derived from url, so a check that asks for it gets E_NOTIMPL instead of
    // the host part.
    STDMETHODIMP get_domain(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_cookie(BSTR v) override { return E_NOTIMPL; }
    STDMETHODIMP get_cookie(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_expando(VARIANT_BOOL v) override { return E_NOTIMPL; }
    STDMETHODIMP get_expando(VARIANT_BOOL *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_charset(BSTR v) override { return E_NOTIMPL; }
    STDMETHODIMP get_charset(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_defaultCharset(BSTR v) override { return E_NOTIMPL; }
    STDMETHODIMP get_defaultCharset(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_mimeType(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_fileSize(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_fileCreatedDate(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_fileModifiedDate(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_fileUpdatedDate(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_security(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_protocol(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP get_nameProp(BSTR *p) override { return E_NOTIMPL; }
    STDMETHODIMP write(SAFEARRAY *psarray) override { return E_NOTIMPL; }
    STDMETHODIMP writeln(SAFEARRAY *psarray) override { return E_NOTIMPL; }
    STDMETHODIMP open(BSTR url, VARIANT name, VARIANT features, VARIANT replace, IDispatch **pomWindowResult) override { return E_NOTIMPL; }
    STDMETHODIMP close() override { return E_NOTIMPL; }
    STDMETHODIMP clear() override { return E_NOTIMPL; }
    STDMETHODIMP queryCommandSupported(BSTR cmdID, VARIANT_BOOL *pfRet) override { return E_NOTIMPL; }
    STDMETHODIMP queryCommandEnabled(BSTR cmdID, VARIANT_BOOL *pfRet) override { return E_NOTIMPL; }
    STDMETHODIMP queryCommandState(BSTR cmdID, VARIANT_BOOL *pfRet) override { return E_NOTIMPL; }
    STDMETHODIMP queryCommandIndeterm(BSTR cmdID, VARIANT_BOOL *pfRet) override { return E_NOTIMPL; }
    STDMETHODIMP queryCommandText(BSTR cmdID, BSTR *pcmdText) override { return E_NOTIMPL; }
    STDMETHODIMP queryCommandValue(BSTR cmdID, VARIANT *pcmdValue) override { return E_NOTIMPL; }
    STDMETHODIMP execCommand(BSTR cmdID, VARIANT_BOOL showUI, VARIANT value, VARIANT_BOOL *pfRet) override { return E_NOTIMPL; }
    STDMETHODIMP execCommandShowHelp(BSTR cmdID, VARIANT_BOOL *pfRet) override { return E_NOTIMPL; }
    STDMETHODIMP createElement(BSTR eTag, IHTMLElement **newElem) override { return E_NOTIMPL; }
    STDMETHODIMP put_onhelp(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onhelp(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onclick(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onclick(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_ondblclick(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_ondblclick(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onkeyup(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onkeyup(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onkeydown(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onkeydown(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onkeypress(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onkeypress(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onmouseup(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onmouseup(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onmousedown(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onmousedown(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onmousemove(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onmousemove(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onmouseout(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onmouseout(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onmouseover(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onmouseover(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onreadystatechange(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onreadystatechange(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onafterupdate(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onafterupdate(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onrowexit(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onrowexit(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onrowenter(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onrowenter(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_ondragstart(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_ondragstart(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onselectstart(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onselectstart(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP elementFromPoint(LONG x, LONG y, IHTMLElement **elementHit) override { return E_NOTIMPL; }
    // No parent window is available, so anything that walks from the document up to its window
    // fails at this step.
    STDMETHODIMP get_parentWindow(IHTMLWindow2 **p) override { return E_NOTIMPL; }
    STDMETHODIMP get_styleSheets(IHTMLStyleSheetsCollection **p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onbeforeupdate(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onbeforeupdate(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP put_onerrorupdate(VARIANT v) override { return E_NOTIMPL; }
    STDMETHODIMP get_onerrorupdate(VARIANT *p) override { return E_NOTIMPL; }
    STDMETHODIMP toString(BSTR *String) override { return E_NOTIMPL; }
    STDMETHODIMP createStyleSheet(BSTR bstrHref, LONG lIndex, IHTMLStyleSheet **ppnewStyleSheet) override { return E_NOTIMPL; }
};
#pragma GCC diagnostic pop

// Plays the container that a control asks for its page; the test sets document to connect the two.
class FakeOleContainer : public IOleContainer {
public:
    // The page this container reports for IHTMLDocument2; while null, that query fails. Not owned:
    // the pointer is handed out as stored and must outlive every query.
    IHTMLDocument2* document = nullptr;

    // Clearing out first lets the final line pick the result from whether any branch stored a
    // pointer.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        // IOleContainer derives from IParseDisplayName, so the container's own pointer also
        // answers that identity.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleContainer) ||
            IsEqualIID(iid, IID_IParseDisplayName))
            *out = static_cast<IOleContainer*>(this);
        else if (IsEqualIID(iid, IID_IHTMLDocument2) && document)
            *out = document;
        // Example: with document null, a query for IHTMLDocument2 leaves out null and returns
        // E_NOINTERFACE; once document is set, the same query returns S_OK with that pointer.
        return *out ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts as in FakeHtmlDocument, so the container is never freed through Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Display-name parsing, object enumeration and container locking all fail, so QueryInterface
    // is the only member that gives a caller anything.
    STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumObjects(DWORD, IEnumUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP LockContainer(BOOL) override { return E_NOTIMPL; }
};

}  // namespace vd::secindex::testing
