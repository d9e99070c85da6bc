#pragma once
// The host's page script runner. This host has no HTML engine of its own, so
// a page is "shown" by running its <script> blocks with the system's script
// engines (JScript, VBScript): the objects handed to the host are named
// items, and a small "document" (write, writeln) and "location"
// (href, search) stand in for the browser's, with everything the page writes
// going to the page log.
#include <windows.h>
#include <activscp.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/owners.h"
#include "support/wide_text.h"

namespace vd::html {

struct ScriptBlock {
    std::string language;  // "JScript" or "VBScript"
    std::string text;
};

// The <script> blocks of a page in document order; blocks in other
// languages, or with a src attribute, are left out.
std::vector<ScriptBlock> ScriptBlocksOf(const std::string& html);

struct ObjectTag {
    std::string id;
    CLSID classId;
};

// The <object> tags with an id and a "clsid:{...}" class, in document order.
std::vector<ObjectTag> ObjectTagsOf(const std::string& html);

// The query of a page URL ("?AppId=kdr"), or "".
std::string QueryOf(const std::string& url);

class PageScripts {
public:
    using Log = std::function<void(const std::string&)>;
    explicit PageScripts(Log log) : log_(std::move(log)) {}
    ~PageScripts();
    PageScripts(const PageScripts&) = delete;
    PageScripts& operator=(const PageScripts&) = delete;

    // An object the page reaches under `name` (for example "VDDASHBOARD").
    void AddObject(const std::wstring& name, IDispatch* object);
    // Creates the page's objects and runs its scripts as a browser would on
    // load; the engines and objects of the previous page are gone first.
    void Run(const std::string& url, const std::string& html);
    // Ends the scripts (the window goes).
    void Close();

    // For the script site.
    IUnknown* Item(const std::wstring& name) const;
    void LogError(const std::string& text) { log_(text); }

private:
    IActiveScript* EngineFor(const std::string& language);

    Log log_;
    std::map<std::wstring, ComPtr<IDispatch>> objects_;
    std::map<std::wstring, ComPtr<IDispatch>> pageObjects_;  // the page's own <object>s
    ComPtr<IDispatch> document_;
    ComPtr<IDispatch> location_;
    ComPtr<IActiveScriptSite> site_;
    std::map<std::string, ComPtr<IActiveScript>> engines_;
};

}  // namespace vd::html
