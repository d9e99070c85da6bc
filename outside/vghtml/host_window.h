#pragma once
// The host's page window (class VGHTML_DLG_CLASS): without an HTML engine it
// shows the page's address and title in a read-only text field. It keeps
// the process alive while it exists and tells the advised sinks when it ends.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/owners.h"
#include "vghtml.h"

namespace vd::html_host {

// The event sinks of one host object, shared with its window, which may
// outlive the object.
struct EventSinks {
    DWORD nextCookie = 1;
    std::vector<std::pair<DWORD, ComPtr<IVgHtmlHostEvents>>> sinks;
};

struct WindowRequest {
    LONG flags = 0;
    std::string title;
    DWORD style = 0;
    LONG x = 0, y = 0, width = 0, height = 0;
    bool scrollBars = false;
};

// Creates the window; hidden for a slide-in, else shown (centred on the
// work area when x and y are both 0).
HRESULT CreateHostWindow(const WindowRequest& request, std::shared_ptr<EventSinks> sinks, HWND* out);

// Shows the page's address and title (or why it could not be loaded).
void ShowPage(HWND window, const std::string& url, const std::string& title, HRESULT loadResult);

// The objects a page's scripts reach by name (AddObject).
using NamedObjects = std::map<std::string, ComPtr<IDispatch>>;

// Runs the page's scripts once the current call has returned, as a browser
// runs them after navigating (the caller may be the very object the scripts
// call back). The scripts of an earlier page of the window are ended.
void RunPageScripts(HWND window, const std::string& url, const std::string& page, const NamedObjects& objects);

// The address the window shows.
std::string ShownAddress(HWND window);

}  // namespace vd::html_host
