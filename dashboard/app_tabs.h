#pragma once
// What the dashboard page shows, read once from the suite's registry tree:
// the installed applications with their tab texts, pictures, home page, help
// and news, the default news and the OEM logo. Every value is a protected
// value; a plain one reads as missing.
#include <windows.h>

#include <map>
#include <string>

namespace vd::dash {

struct AppTabInfo {
    DWORD native = 0;  // non-zero: the tab needs no pictures, text or name of its own
    std::string appId;
    std::string tabImage;
    std::string selTabImage;
    std::string tabText;
    std::string homePage;
    std::string help;
    std::string content;  // the application's news; empty until the news pass fills it
    std::string appName;
};

// Position number (0, 1, ... in acceptance order) -> application.
using AppTabList = std::map<LONG, AppTabInfo>;

// Both passes: "Apps" (rules of acceptance), then "SecurityNews" for the
// accepted applications' news. Only running out of memory fails (24577).
DWORD LoadAppTabs(AppTabList* list);
// The news of "SecurityNews\HUB", or false when there is none.
bool LoadDefaultNews(std::string* news);
// "OEM" "BastionLogo", or false when there is none.
bool LoadOemLogo(std::string* logo);

// A "...File" value's test: a drive-letter path naming an existing file on a
// fixed drive (never a share, in either slash), found under exactly its own
// name (so wild cards never pass). A refused path is logged.
bool NamesExistingFile(const std::string& path);

// The entry of `list` whose AppId equals `id` without regard to case.
const AppTabInfo* FindApp(const AppTabList& list, const std::string& id);

}  // namespace vd::dash
