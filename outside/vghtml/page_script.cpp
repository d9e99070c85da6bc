/*
 * Runs a page's inline scripts with the system's Active Script engines. PageScripts::Run ends the
 * previous page, makes the document and location shims and a ScriptSite, and creates the page's
 * <object>s. It then parses each JScript or VBScript block into a started engine, which EngineFor
 * creates once per language and caches. Engines resolve names through ScriptSite::GetItemInfo,
 * which asks PageScripts::Item. Close closes the engines and detaches the site, so an engine still
 * holding the site no longer reaches the runner. Tags and attributes are found in lowered copies
 * of the text, with no HTML parser.
 */
#include "outside/vghtml/page_script.h"

#include <ctype.h>
#include <string.h>

#include <new>

#include "outside/vghtml/page_objects.h"
#include "outside/vghtml/script_shims.h"
#include "support/wide_text.h"

namespace vd::html {

namespace {

// IActiveScriptParse has one id per pointer size; MinGW's uuid library lacks the 64-bit one.
#ifdef _WIN64
constexpr IID kActiveScriptParseIid = {0xC7EF7658, 0xE1EE, 0x480E, {0x97, 0xEA, 0xD5, 0x2C, 0xB4, 0xD7, 0x6D, 0x17}};
#else
constexpr IID kActiveScriptParseIid = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
#endif

std::string Lower(std::string text) {
    for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of attribute `name` in a tag's text, or "".
std::string Attribute(const std::string& tag, const char* name) {
    // The lowered copy has the same length, so positions index the original tag and the value
    // keeps its case. A hit counts only when '=' follows (after blanks) and the name starts the
    // tag or follows a non-alphanumeric, so "id" inside "classid" is skipped. For example, <object
    // id = dash classid='clsid:X'> gives "dash" for id and "clsid:X" for classid.
    const std::string lower = Lower(tag);
    size_t at = lower.find(name);
    while (at != std::string::npos) {
        size_t p = at + strlen(name);
        while (p < lower.size() && isspace(static_cast<unsigned char>(lower[p]))) ++p;
        if (p < lower.size() && lower[p] == '=' && (at == 0 || !isalnum(static_cast<unsigned char>(lower[at - 1])))) {
            ++p;
            while (p < lower.size() && isspace(static_cast<unsigned char>(lower[p]))) ++p;
            // A quoted value runs to the matching quote and an unquoted one to the next blank; an
            // unclosed quote runs to the end of the tag text.
            const char quote = p < lower.size() && (lower[p] == '"' || lower[p] == '\'') ? lower[p] : 0;
            if (quote) ++p;
            size_t end = p;
            while (end < lower.size() && (quote ? lower[end] != quote : !isspace(static_cast<unsigned char>(lower[end]))))
                ++end;
            return tag.substr(p, end - p);
        }
        at = lower.find(name, at + 1);
    }
    return std::string();
}

// "JScript", "VBScript", or "" for a language this host does not run.
std::string EngineOfTag(const std::string& tag) {
    // Both attributes are joined and lowered, so type="text/javascript" or language="VBScript"
    // matches. A tag with neither runs as JScript, and a jscript or javascript match wins over
    // vbscript.
    const std::string language = Lower(Attribute(tag, "language") + Attribute(tag, "type"));
    if (language.empty() || language.find("jscript") != std::string::npos ||
        language.find("javascript") != std::string::npos)
        return "JScript";
    if (language.find("vbscript") != std::string::npos) return "VBScript";
    return std::string();
}

// One script site is shared by all engines of one page; it holds a plain pointer to its
// PageScripts, which Detach clears.
class ScriptSite final : public IActiveScriptSite {
public:
    explicit ScriptSite(PageScripts* page) : page_(page) {}
    void Detach() { page_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IActiveScriptSite) return E_NOINTERFACE;
        *out = static_cast<IActiveScriptSite*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (!left) delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE GetLCID(LCID* lcid) override {
        if (lcid) *lcid = LOCALE_USER_DEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
        if (info) *info = nullptr;
        if (item) *item = nullptr;
        // Only item lookup is served. A request without SCRIPTINFO_IUNKNOWN, or with no out
        // pointer, returns S_OK when no type info was asked for, and TYPE_E_ELEMENTNOTFOUND
        // otherwise.
        if (!(mask & SCRIPTINFO_IUNKNOWN) || !item) return mask & SCRIPTINFO_ITYPEINFO ? TYPE_E_ELEMENTNOTFOUND : S_OK;
        IUnknown* found = page_ ? page_->Item(name) : nullptr;
        if (!found) return TYPE_E_ELEMENTNOTFOUND;
        // The engine gets its own reference to the item.
        found->AddRef();
        *item = found;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override {
        if (!page_ || !error) return S_OK;
        EXCEPINFO info = {};
        error->GetExceptionInfo(&info);
        DWORD context = 0;
        ULONG line = 0;
        LONG column = 0;
        error->GetSourcePosition(&context, &line, &column);
        // The engine's line number is zero-based, so 1 is added; without a description the scode
        // is logged as a decimal number.
        page_->LogError("script error: line " + std::to_string(line + 1) + ": " +
                        (info.bstrDescription ? Narrow(info.bstrDescription) : std::to_string(info.scode)));
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

private:
    LONG refs_ = 1;
    PageScripts* page_;
};

}  // namespace

// Scanning stops at a <script tag without '>' or without a closing tag. The next search starts at
// the closing tag, so a "<script" inside a block's text is not taken as a new block. Block text
// comes from the original page, between '>' and "</script".
std::vector<ScriptBlock> ScriptBlocksOf(const std::string& html) {
    std::vector<ScriptBlock> blocks;
    const std::string lower = Lower(html);
    size_t at = lower.find("<script");
    while (at != std::string::npos) {
        const size_t tagEnd = lower.find('>', at);
        if (tagEnd == std::string::npos) break;
        const size_t close = lower.find("</script", tagEnd);
        if (close == std::string::npos) break;
        const std::string tag = html.substr(at, tagEnd - at);
        const std::string engine = EngineOfTag(tag);
        if (!engine.empty() && Attribute(tag, "src").empty())
            blocks.push_back({engine, html.substr(tagEnd + 1, close - tagEnd - 1)});
        at = lower.find("<script", close);
    }
    return blocks;
}

std::vector<ObjectTag> ObjectTagsOf(const std::string& html) {
    std::vector<ObjectTag> tags;
    const std::string lower = Lower(html);
    // The next search starts one past the current "<object", so nested tags are still found; a tag
    // without '>' ends the scan.
    for (size_t at = lower.find("<object"); at != std::string::npos; at = lower.find("<object", at + 1)) {
        const size_t tagEnd = lower.find('>', at);
        if (tagEnd == std::string::npos) break;
        const std::string tag = html.substr(at, tagEnd - at);
        const std::string id = Attribute(tag, "id");
        const std::string classId = Attribute(tag, "classid");
        CLSID parsed;
        // A tag is skipped unless it has an id and a classid beginning with "clsid:" (any case)
        // whose remainder, wrapped in braces, parses as a CLSID.
        if (id.empty() || Lower(classId).rfind("clsid:", 0) != 0 ||
            FAILED(CLSIDFromString(Widen(("{" + classId.substr(6) + "}").c_str()).c_str(), &parsed)))
            continue;
        tags.push_back({id, parsed});
    }
    return tags;
}

// The query keeps its '?': "page.htm?AppId=kdr" gives "?AppId=kdr".
std::string QueryOf(const std::string& url) {
    const size_t mark = url.find('?');
    return mark == std::string::npos ? std::string() : url.substr(mark);
}

PageScripts::~PageScripts() { Close(); }

// Null objects are ignored, and a second object under the same name replaces the first. The AddRef
// is the reference the map keeps. Host objects survive Close and Run, but a name added after an
// engine exists is not a named item of that engine.
void PageScripts::AddObject(const std::wstring& name, IDispatch* object) {
    if (!object) return;
    object->AddRef();
    objects_[name] = ComPtr<IDispatch>(object);
}

IUnknown* PageScripts::Item(const std::wstring& name) const {
    // Names match case-insensitively. document and location are checked first, then host objects
    // before the page's own, so a host object wins over a page object of the same name.
    if (_wcsicmp(name.c_str(), L"document") == 0) return document_.get();
    if (_wcsicmp(name.c_str(), L"location") == 0) return location_.get();
    for (const auto* objects : {&objects_, &pageObjects_})
        for (const auto& object : *objects)
            if (_wcsicmp(object.first.c_str(), name.c_str()) == 0) return object.second.get();
    return nullptr;
}

// There is one engine per language per page, cached in engines_. A failed step returns null
// without caching, so the next block of that language tries again.
IActiveScript* PageScripts::EngineFor(const std::string& language) {
    auto found = engines_.find(language);
    if (found != engines_.end()) return found->second.get();
    CLSID engineClass;
    if (FAILED(CLSIDFromProgID(Widen(language.c_str()).c_str(), &engineClass))) return nullptr;
    ComPtr<IActiveScript> engine;
    if (FAILED(CoCreateInstance(engineClass, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, engine.receiveVoid())))
        return nullptr;
    ComPtr<IActiveScriptParse> parse;
    // The engine needs its parse interface, the site and InitNew before names are added.
    if (FAILED(engine.As(kActiveScriptParseIid, &parse)) || FAILED(engine->SetScriptSite(site_.get())) ||
        FAILED(parse->InitNew()))
        return nullptr;
    // Every name known now is registered; the engine fetches each one through GetItemInfo when it
    // needs it.
    for (const wchar_t* name : {L"document", L"location"}) engine->AddNamedItem(name, SCRIPTITEM_ISVISIBLE);
    for (const auto* objects : {&objects_, &pageObjects_})
        for (const auto& object : *objects) engine->AddNamedItem(object.first.c_str(), SCRIPTITEM_ISVISIBLE);
    // Started, so each block parsed afterwards runs as soon as ParseScriptText is called.
    if (FAILED(engine->SetScriptState(SCRIPTSTATE_STARTED))) return nullptr;
    IActiveScript* raw = engine.get();
    engines_[language] = std::move(engine);
    return raw;
}

void PageScripts::Run(const std::string& url, const std::string& html) {
    // Close comes first, so the previous page's engines, page objects and shims are gone before
    // new ones are made.
    Close();
    document_.reset(CreateDocumentShim(log_));
    location_.reset(CreateLocationShim(url, QueryOf(url)));
    site_.reset(new (std::nothrow) ScriptSite(this));
    // Without either shim or the site, no objects are created and no script runs.
    if (!document_ || !location_ || !site_) return;
    // Page objects are created before any engine, so EngineFor registers their ids as named items.
    for (const ObjectTag& tag : ObjectTagsOf(html)) {
        std::string problem;
        IDispatch* object = CreatePageObject(tag.classId, url, &problem);
        if (object)
            pageObjects_[Widen(tag.id.c_str())] = ComPtr<IDispatch>(object);
        else
            log_("object " + tag.id + ": " + problem);
    }
    // Blocks run in document order; a block whose engine cannot be made is logged and skipped.
    for (const ScriptBlock& block : ScriptBlocksOf(html)) {
        IActiveScript* engine = EngineFor(block.language);
        if (!engine) {
            log_("script error: no " + block.language + " engine");
            continue;
        }
        ComPtr<IActiveScriptParse> parse;
        if (FAILED(engine->QueryInterface(kActiveScriptParseIid, parse.receiveVoid()))) continue;
        EXCEPINFO error = {};
        // Errors during parsing or running reach the log through ScriptSite::OnScriptError; the
        // EXCEPINFO strings here are only freed.
        parse->ParseScriptText(Widen(block.text.c_str()).c_str(), nullptr, nullptr, nullptr, 0, 0,
                               SCRIPTTEXT_ISVISIBLE, nullptr, &error);
        SysFreeString(error.bstrSource);
        SysFreeString(error.bstrDescription);
        SysFreeString(error.bstrHelpFile);
    }
}

void PageScripts::Close() {
    // Engines are closed first, so they drop their references to named items and the site before
    // those are released here.
    for (auto& engine : engines_) engine.second->Close();
    engines_.clear();
    pageObjects_.clear();
    // An engine may still hold the site; Detach stops it from calling back into this runner.
    if (site_) static_cast<ScriptSite*>(site_.get())->Detach();
    site_.reset();
    document_.reset();
    location_.reset();
}

}  // namespace vd::html
