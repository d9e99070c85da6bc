#pragma once
// The page's "document" and "location" objects: just enough of a browser's
// for pages that write their content and read their URL.
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

namespace vd::html {

// document.write(text...), document.writeln(text...): each call's text goes
// to `write`.
IDispatch* CreateDocumentShim(std::function<void(const std::string&)> write);
// location.href, location.search (with its "?"), location.toString().
IDispatch* CreateLocationShim(const std::string& href, const std::string& search);

}  // namespace vd::html
