#include "alert_layout.h"

#include <algorithm>

namespace vd::ui {
namespace {

constexpr int kFrame = 4;        // coloured frame around the white inner area
constexpr int kIndent = 18;      // content inset from the frame on both sides
constexpr int kLogoMinGap = 20;  // a logo never starts closer than this to the left frame

struct Cursor {
    int left, right, y;
};

uint32_t PlaceLogo(AlertLayoutHost& host, Cursor& c, AlertLayout* out) {
    int lw = 0, lh = 0;
    if (!host.LogoSize(&lw, &lh)) return kLayoutNoMeasure;
    // A logo wider than the room left of it starts at the gap and is cropped.
    int left = (c.right - c.left > lw + kLogoMinGap) ? c.right - lw : c.left + kLogoMinGap;
    if (left > c.right) return kLayoutTooNarrow;
    out->logo = {left, c.y, c.right, c.y + lh};
    c.y = out->logo.bottom + 1;
    return kLayoutOk;
}

uint32_t PlaceTitle(AlertLayoutHost& host, const SystemSizes& s, Cursor& c, AlertLayout* out) {
    c.y += 6;
    out->iconX = c.left + kIndent;
    out->iconY = c.y;
    Rect title{c.left + kIndent + s.cxIcon + 7, c.y, c.right - kIndent, c.y + s.cyIcon};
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
    c.y += 12;
    Rect requested{c.left + kIndent, c.y, c.right - kIndent, c.y};
    uint32_t error = host.CreateBody(requested, &out->body);
    if (error != kLayoutOk) return error;
    c.y = out->body.bottom + 1;
    return kLayoutOk;
}

void PlaceBand(AlertLayoutHost& host, Cursor& c, AlertLayout* out) {
    c.y += 12;
    if (host.HasCaption()) {
        int h = host.CaptionTextHeight();
        out->band = {c.left, c.y, c.right, c.y + h + 6};
        out->caption = {c.left + kIndent, c.y + 3, c.right - kIndent, out->band.bottom - 3};
    } else {
        out->band = {c.left, c.y, c.right, c.y + 20};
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
        c.y += 2;
        bool own = host.LinkHasOwnIcon(i);
        if (!own && !defaultTried) {
            defaultTried = true;
            defaultLoaded = host.LoadDefaultLinkIcon();
        }
        link.hasIcon = own || defaultLoaded;
        link.usesDefaultIcon = !own && defaultLoaded;
        int iconY = c.y;
        int textLeft = c.left + kIndent;
        if (link.hasIcon) {
            textLeft += s.cxSmIcon + 5;
            if (c.right - kIndent < textLeft) return kLayoutTooNarrow;
        }
        int width = 0, height = 0;
        host.LinkTextExtent(i, &width, &height);
        if (height == 0) return kLayoutNoMeasure;
        link.text = {textLeft, c.y, std::min(textLeft + width, c.right - kIndent), c.y + height};
        int rowHeight = height;
        if (link.hasIcon) {
            if (height < s.cySmIcon) {
                link.text.bottom = c.y + s.cySmIcon;
                rowHeight = s.cySmIcon;
            } else {
                iconY += (height - s.cySmIcon) / 2;
            }
            link.icon = {c.left + kIndent, iconY, c.left + kIndent + s.cxSmIcon, iconY + s.cySmIcon};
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
    Cursor c{kFrame, out.clientWidth - kFrame, kFrame};
    if (c.right < kFrame) return kLayoutTooNarrow;
    out.frame = {c.left, c.y, c.right, 0};

    uint32_t error = host.LoadStyleGraphics();
    if (error == kLayoutOk) error = PlaceLogo(host, c, &out);
    if (error == kLayoutOk) error = PlaceTitle(host, sizes, c, &out);
    if (error == kLayoutOk) error = PlaceBody(host, c, &out);
    if (error != kLayoutOk) return error;
    PlaceBand(host, c, &out);
    error = PlaceLinks(host, sizes, linkCount, c, &out);
    if (error != kLayoutOk) return error;
    out.clientHeight = c.y + 6 + kFrame;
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
