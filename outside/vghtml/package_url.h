#pragma once
// Package URLs, "vdp://<package path>::<entry>[?<query>]": which package
// file and which entry of it. Platform-free.
#include <string>

namespace vd::html_host {

struct PackageUrl {
    std::string package;  // the package file's path
    std::string entry;    // the entry's name
    std::string query;    // after "?", without it
};

// False unless the text starts with the scheme (any case) and names both a
// package and an entry.
bool ParsePackageUrl(const std::string& text, PackageUrl* out);

// The text of the first <title> element of a page, blanks trimmed; empty
// when there is none.
std::string PageTitle(const std::string& page);

}  // namespace vd::html_host
