// An alert answer of the update server, its tags read as the alert window and
// the page dialog read them. Checks what the window relies on: sizes within
// the work area, at most the allowed links, a body that cannot leave its rich
// text group, and only web addresses opened.
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "response_input.h"
#include "update/alerts/response_tags.h"

namespace {

using namespace vd::alerts;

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

void CheckPage(const TagReader& tag, const char* urlTag) {
    const std::string url = tag(urlTag, 1024);
    if (IsWebAddress(url)) {
        for (unsigned char c : url)
            if (c < 0x20 || c == 0x7F) abort();
        if (strncasecmp(url.c_str(), "http://", 7) != 0 && strncasecmp(url.c_str(), "https://", 8) != 0) abort();
    }
    const DialogSize size = HtmlDialogSize(tag("Width", 100), tag("Height", 100), tag("Scroll", 100), kWorkWidth, kWorkHeight);
    if (size.requested ? (size.width < 1 || size.width > kWorkWidth || size.height < 1 || size.height > kWorkHeight)
                       : (size.width != 504 || size.height != 431 || !size.scrollBars))
        abort();
    PageShowOf(tag("Browser", 100));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vd::InetResponse* response = ResponseOf(data, size);
    if (!response) return 0;
    const TagReader tag = TagsOf(response);

    StyleOfSeverity(tag("AlertSeverity", 2048));
    const std::string body = tag("AlertDesc", 2048);
    CheckRichText(body, AsRichText(body));
    const int32_t width = AlertWidth(tag("AlertWindowWidth", 2048), kWorkWidth);
    if (width != 220 && (width < 1 || width > kWorkWidth)) abort();
    const bool newFormat = IsNewFormat(tag("Version", 2048));
    const std::vector<ServerLink> links = AlertLinks(tag, newFormat);
    if (newFormat && links.size() > size_t(kMaxActionLinks)) abort();
    for (const ServerLink& link : links) {
        if (!link.textId && link.text.empty()) abort();
        ActionOfUpdateLink(tag(NumberedTag("ActionURL", link.id).c_str(), 2048), link.id);
        CheckPage(tag, NumberedTag("ActionURL", link.id).c_str());
    }
    CheckPage(tag, "AlertURL");
    response->Release();
    return 0;
}
