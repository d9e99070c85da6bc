#include "alert_layout.h"

#include <algorithm>

namespace vd::ui {
namespace {

// Figures at 96 dpi; the layout scales each to the window's density.
constexpr int kFrame = 4;        // coloured frame around the white inner area
constexpr int kIndent = 18;      // content inset from the frame on both sides
constexpr int kLogoMinGap = 20;  // a logo never starts closer than this to the left frame

struct Cursor {
    int left, right, y;
    int dpi;
    int px(int value) const { return ScaledAlertWidth(value, dpi); }
};

uint32_t PlaceLogo(AlertLayoutHost& host, Cursor& c, AlertLayout* out) {
    int lw = 0, lh = 0;
    if (!host.LogoSize(&lw, &lh)) return kLayoutNoMeasure;
    // A logo wider than the room left of it starts at the gap and is cropped.
    const int gap = c.px(kLogoMinGap);
    int left = (c.right - c.left > lw + gap) ? c.right - lw : c.left + gap;
    if (left > c.right) return kLayoutTooNarrow;
    out->logo = {left, c.y, c.right, c.y + lh};
    c.y = out->logo.bottom + 1;
    return kLayoutOk;
}

uint32_t PlaceTitle(AlertLayoutHost& host, const SystemSizes& s, Cursor& c, AlertLayout* out) {
    c.y += c.px(6);
    const int indent = c.px(kIndent);
    out->iconX = c.left + indent;
    out->iconY = c.y;
    Rect title{c.left + indent + s.cxIcon + c.px(7), c.y, c.right - indent, c.y + s.cyIcon};
    if (title.right < title.left) return kLayoutTooNarrow;
    int height = host.TitleTextHeight(title);
    if (height == 0) return kLayoutNoMeasure;
    if (height < s.cyIcon)
        title.top += (s.cyIcon - height) / 2;  // one short line sits centred beside the icon
    else
        title.bottom = title.top + height;
    out->title = title;
    c.y = title.bottom + 1;
    return kLayoutOk;
}

uint32_t PlaceBody(AlertLayoutHost& host, Cursor& c, AlertLayout* out) {
    c.y += c.px(12);
    Rect requested{c.left + c.px(kIndent), c.y, c.right - c.px(kIndent), c.y};
    uint32_t error = host.CreateBody(requested, &out->body);
    if (error != kLayoutOk) return error;
    c.y = out->body.bottom + 1;
    return kLayoutOk;
}

void PlaceBand(AlertLayoutHost& host, Cursor& c, AlertLayout* out) {
    c.y += c.px(12);
    if (host.HasCaption()) {
        int h = host.CaptionTextHeight();
        const int pad = c.px(3);
        out->band = {c.left, c.y, c.right, c.y + h + 2 * pad};
        out->caption = {c.left + c.px(kIndent), c.y + pad, c.right - c.px(kIndent), out->band.bottom - pad};
    } else {
        out->band = {c.left, c.y, c.right, c.y + c.px(20)};
        out->caption = {};
    }
    c.y = out->band.bottom + 1;
}

uint32_t PlaceLinks(AlertLayoutHost& host, const SystemSizes& s, int count, Cursor& c,
                    AlertLayout* out) {
    bool defaultTried = false, defaultLoaded = false;
    out->links.assign(count, LinkLayout{});
    for (int i = 0; i < count; ++i) {
        LinkLayout& link = out->links[i];
        c.y += c.px(2);
        bool own = host.LinkHasOwnIcon(i);
        if (!own && !defaultTried) {
            defaultTried = true;
            defaultLoaded = host.LoadDefaultLinkIcon();
        }
        link.hasIcon = own || defaultLoaded;
        link.usesDefaultIcon = !own && defaultLoaded;
        int iconY = c.y;
        const int indent = c.px(kIndent);
        int textLeft = c.left + indent;
        if (link.hasIcon) {
            textLeft += s.cxSmIcon + c.px(5);
            if (c.right - indent < textLeft) return kLayoutTooNarrow;
        }
        int width = 0, height = 0;
        host.LinkTextExtent(i, &width, &height);
        if (height == 0) return kLayoutNoMeasure;
        link.text = {textLeft, c.y, std::min(textLeft + width, c.right - indent), c.y + height};
        int rowHeight = height;
        if (link.hasIcon) {
            if (height < s.cySmIcon) {
                link.text.bottom = c.y + s.cySmIcon;
                rowHeight = s.cySmIcon;
            } else {
                iconY += (height - s.cySmIcon) / 2;
            }
            link.icon = {c.left + indent, iconY, c.left + indent + s.cxSmIcon, iconY + s.cySmIcon};
        }
        c.y += rowHeight;
    }
    return kLayoutOk;
}

}  // namespace

int ScaledAlertWidth(int cxWidth, int dpiY) {
    if (dpiY <= 96) return cxWidth;
    return static_cast<int>(static_cast<int64_t>(cxWidth) * dpiY / 96);
}

uint32_t LayOutAlert(int cxWidth, int linkCount, const SystemSizes& sizes,
                     AlertLayoutHost& host, AlertLayout* layout) {
    AlertLayout out;
    out.clientWidth = ScaledAlertWidth(cxWidth, sizes.dpiY);
    const int frame = ScaledAlertWidth(kFrame, sizes.dpiY);
    Cursor c{frame, out.clientWidth - frame, frame, sizes.dpiY};
    if (c.right < frame) return kLayoutTooNarrow;
    out.frame = {c.left, c.y, c.right, 0};

    uint32_t error = host.LoadStyleGraphics();
    if (error == kLayoutOk) error = PlaceLogo(host, c, &out);
    if (error == kLayoutOk) error = PlaceTitle(host, sizes, c, &out);
    if (error == kLayoutOk) error = PlaceBody(host, c, &out);
    if (error != kLayoutOk) return error;
    PlaceBand(host, c, &out);
    error = PlaceLinks(host, sizes, linkCount, c, &out);
    if (error != kLayoutOk) return error;
    out.frameWidth = frame;
    out.clientHeight = c.y + c.px(6) + frame;
    *layout = std::move(out);
    return kLayoutOk;
}

AlertPlacement PlaceAlert(const Rect& work, const TaskbarInfo& taskbar, int w, int h) {
    const int tw = taskbar.rect.right - taskbar.rect.left;
    const int th = taskbar.rect.bottom - taskbar.rect.top;
    switch (taskbar.edge) {
    case kTaskbarLeft: return {work.left + tw, work.bottom - h, RollFrom::Left};
    case kTaskbarTop: return {work.right - w, work.top + th, RollFrom::Top};
    case kTaskbarRight: return {work.right - tw - w, work.bottom - h, RollFrom::Right};
    case kTaskbarBottom: return {work.right - w, work.bottom - th - h, RollFrom::Bottom};
    default:
        // No answer from the shell: keep clear of wherever a taskbar might be.
        return {work.right - 60 - w, work.bottom - 60 - h, RollFrom::Bottom};
    }
}

}  // namespace vd::ui
