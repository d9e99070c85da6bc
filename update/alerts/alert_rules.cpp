#include "update/alerts/alert_rules.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/ascii_text.h"
#include "support/path_rules.h"

namespace vd::alerts {

namespace {

// A decimal number, with the carriage return a server may send before the
// line feed allowed after it; false for anything else.
bool ParseNumber(const std::string& value, long* out) {
    if (value.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long number = strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || errno == ERANGE) return false;
    if (*end == '\r') ++end;
    if (*end != '\0') return false;
    *out = number;
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& url) { return vd::IsWebUrl(url); }

bool IsNewFormat(const std::string& version) { return !version.empty() && version[0] > '3'; }

int32_t AlertWidth(const std::string& value, int32_t workAreaWidth) {
    long width = 0;
    if (ParseNumber(value, &width) && width >= 1 && width <= workAreaWidth) return int32_t(width);
    return 220;
}

AlertStyle StyleOfSeverity(const std::string& value) {
    long severity = 0;
    if (value.empty() || (ParseNumber(value, &severity) && severity == 1)) return {2, 204};
    if (ParseNumber(value, &severity) && severity == 2) return {3, 205};
    return {1, 203};
}

std::vector<ServerLink> AlertLinks(const ServerAnswer& answer, bool newFormat) {
    std::vector<ServerLink> links;
    if (newFormat) {
        for (size_t i = 0; i < answer.actionTexts.size(); ++i)
            links.push_back({0, 0, answer.actionTexts[i], int32_t(i + 1)});
        return links;
    }
    links.push_back({407, 53, "", kLinkShowUpdate});
    links.push_back({406, 52, "", kLinkRemindLater});
    if (!answer.moreDetailsUrl.empty()) links.push_back({249, 65, "", kLinkMoreDetails});
    links.push_back({408, 54, "", kLinkClose});
    return links;
}

std::string AsRichText(const std::string& body) {
    std::string rich = "{\\rtf1\\ansi ";
    for (char c : body) {
        if (c == '\\' || c == '{' || c == '}') rich += '\\';
        if (c == '\r') continue;
        if (c == '\n') {
            rich += "\\par ";
            continue;
        }
        rich += c;
    }
    return rich + "}";
}

int32_t RequestedNumber(const std::string& value) {
    long number = 0;
    return ParseNumber(value, &number) && number >= INT32_MIN && number <= INT32_MAX ? int32_t(number) : 0;
}

DialogSize HtmlDialogSize(const std::string& width, const std::string& height, const std::string& scroll,
                          int32_t workAreaWidth, int32_t workAreaHeight) {
    const int32_t w = RequestedNumber(width), h = RequestedNumber(height);
    if (w >= 1 && w <= workAreaWidth && h >= 1 && h <= workAreaHeight)
        return {w, h, scroll.empty() || scroll[0] != '0', true};
    return {504, 431, true, false};
}

PageShow PageShowOf(const std::string& browser) {
    if (browser == "0" || browser == "0\r") return PageShow::Dialog;
    if (browser == "2" || browser == "2\r") return PageShow::SlideInDialog;
    return PageShow::Browser;
}

const RemindChoice kRemindChoices[8] = {{16, 10}, {17, 20}, {18, 30}, {19, 60},
                                        {20, 120}, {21, 240}, {22, 1440}, {23, 2880}};

int RemindChoiceIndex(uint32_t minutes) {
    for (int i = 0; i < 8; ++i)
        if (kRemindChoices[i].minutes == minutes) return i;
    return 0;
}

UpdateLinkAction ActionOfUpdateLink(const std::string& actionUrl, int32_t id) {
    if (id == kLinkDismissed) return UpdateLinkAction::Close;  // no link was chosen: its URL means nothing
    if (EqualNoCase(actionUrl, "$REMINDLATER$") || EqualNoCase(actionUrl, "$IGNORE$")) return UpdateLinkAction::Nothing;
    if (!actionUrl.empty()) return UpdateLinkAction::ShowLinkPage;
    switch (id) {
        case kLinkRemindLater: return UpdateLinkAction::RemindLater;
        case kLinkShowUpdate: return UpdateLinkAction::ShowUpdate;
        case kLinkMoreDetails: return UpdateLinkAction::MoreDetails;
        default: return UpdateLinkAction::Close;
    }
}

}  // namespace vd::alerts
