// An alert or update answer of the update server, read into its value as the
// checks read it, and used as the alert window and the page dialog use it.
// Checks what they rely on: every value within its tag's buffer, sizes within
// the work area, at most the allowed links, a body that cannot leave its rich
// text group, and only web addresses opened.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <strings.h>

#include "response_input.h"
#include "update/alerts/alert_rules.h"
#include "update/server_answer.h"

namespace {

using namespace vd::alerts;
using vd::kMaxActionLinks;
using vd::ServerAnswer;

constexpr int32_t kWorkWidth = 1024, kWorkHeight = 768;

// A body wrapped as rich text keeps every brace of its own escaped: the only
// group is the wrapper's.
void CheckRichText(const std::string& body, const std::string& rich) {
    if (rich.compare(0, 5, "{\\rtf") != 0) abort();
    if (body.compare(0, 5, "{\\rtf") == 0) return;
    int depth = 0;
    for (size_t i = 0; i < rich.size(); ++i) {
        if (rich[i] == '\\') {
            ++i;
        } else if (rich[i] == '{') {
            ++depth;
        } else if (rich[i] == '}') {
            if (--depth == 0 && i + 1 != rich.size()) abort();
        }
        if (depth != 1 && i + 1 != rich.size()) abort();
    }
    if (depth != 0) abort();
}

// Every value fits the buffer its tag is read with.
void CheckLimits(const ServerAnswer& answer, size_t statusLimit) {
    const std::pair<const std::string*, size_t> limits[] = {
        {&answer.status, statusLimit},      {&answer.version, 2048},      {&answer.alertUrl, 1024},
        {&answer.windowWidth, 2048},        {&answer.severity, 2048},     {&answer.title, 2048},
        {&answer.description, 2048},        {&answer.actionCaption, 2048}, {&answer.moreDetailsUrl, 2084},
        {&answer.browser, 100},             {&answer.width, 100},         {&answer.height, 100},
        {&answer.scroll, 100},              {&answer.eventId, 2048},      {&answer.alertWindow, 64},
        {&answer.respType, 100},            {&answer.respData, 1024},     {&answer.packageUrl, 2084},
    };
    for (const auto& [value, limit] : limits)
        if (value->size() >= limit || value->find('\n') != std::string::npos) abort();
    if (answer.actionTexts.size() > size_t(kMaxActionLinks)) abort();
    for (const std::string& text : answer.actionTexts)
        if (text.empty() || text.size() >= 2048) abort();
    for (const auto& [link, url] : answer.actionUrls)
        if (url.empty() || url.size() >= 2048 || answer.ActionUrl(link) != url) abort();
}

void CheckPage(const ServerAnswer& answer, long link) {
    const std::string url = answer.PageOfLink(link);
    if (url.size() >= 1024) abort();
    if (IsWebAddress(url)) {
        for (unsigned char c : url)
            if (c < 0x20 || c == 0x7F) abort();
        if (strncasecmp(url.c_str(), "http://", 7) != 0 && strncasecmp(url.c_str(), "https://", 8) != 0) abort();
    }
    const DialogSize size = HtmlDialogSize(answer.width, answer.height, answer.scroll, kWorkWidth, kWorkHeight);
    if (size.requested ? (size.width < 1 || size.width > kWorkWidth || size.height < 1 || size.height > kWorkHeight)
                       : (size.width != 504 || size.height != 431 || !size.scrollBars))
        abort();
    PageShowOf(answer.browser);
}

void CheckAnswer(const ServerAnswer& answer) {
    StyleOfSeverity(answer.severity);
    CheckRichText(answer.description, AsRichText(answer.description));
    const int32_t width = AlertWidth(answer.windowWidth, kWorkWidth);
    if (width != 220 && (width < 1 || width > kWorkWidth)) abort();
    const bool newFormat = IsNewFormat(answer.version);
    const std::vector<ServerLink> links = AlertLinks(answer, newFormat);
    if (newFormat && links.size() > size_t(kMaxActionLinks)) abort();
    for (const ServerLink& link : links) {
        if (!link.textId && link.text.empty()) abort();
        ActionOfUpdateLink(answer.ActionUrl(link.id), link.id);
        CheckPage(answer, link.id);
    }
    CheckPage(answer, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vd::InetResponse* response = ResponseOf(data, size);
    if (!response) return 0;
    const ServerAnswer alert = vd::ReadAlertAnswer(*response);
    CheckLimits(alert, 1024);
    CheckAnswer(alert);
    const ServerAnswer update = vd::ReadUpdateAnswer(*response);
    CheckLimits(update, 50);
    CheckAnswer(update);
    response->Release();
    return 0;
}
