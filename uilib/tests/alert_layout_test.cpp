#include "alert_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vd::ui::AlertLayout;
using vd::ui::Rect;

// Measurements a window would report, fixed so the geometry is exact.
struct FakeHost : vd::ui::AlertLayoutHost {
    uint32_t graphicsError = 0;
    bool logoReadable = true;
    int logoWidth = 72, logoHeight = 20;
    int titleHeight = 16;
    int bodyHeight = 40;
    const char* caption = "Install now?";
    int captionHeight = 14;
    std::vector<bool> ownIcons = {true, false, false};
    std::vector<int> linkWidths = {100, 100, 300};
    int linkHeight = 14;
    bool defaultIconAvailable = true;
    int defaultIconLoads = 0;
    Rect titleAsked, bodyAsked;

    uint32_t LoadStyleGraphics() override { return graphicsError; }
    bool LogoSize(int* w, int* h) override { *w = logoWidth; *h = logoHeight; return logoReadable; }
    int TitleTextHeight(const Rect& r) override { titleAsked = r; return titleHeight; }
    uint32_t CreateBody(const Rect& r, Rect* out) override {
        bodyAsked = r;
        *out = {r.left, r.top, r.right, r.top + bodyHeight};
        return 0;
    }
    bool HasCaption() override { return caption != nullptr; }
    int CaptionTextHeight() override { return captionHeight; }
    bool LinkHasOwnIcon(int i) override { return ownIcons[i]; }
    bool LoadDefaultLinkIcon() override { ++defaultIconLoads; return defaultIconAvailable; }
    void LinkTextExtent(int i, int* w, int* h) override { *w = linkWidths[i]; *h = linkHeight; }
};

// The system's icons grow with the density as the window's side reports them.
uint32_t LayOut(FakeHost& host, AlertLayout* out, int width = 220, int dpi = 96) {
    vd::ui::SystemSizes sizes;
    sizes.dpiY = dpi;
    sizes.cxIcon = sizes.cyIcon = 32 * dpi / 96;
    sizes.cxSmIcon = sizes.cySmIcon = 16 * dpi / 96;
    return vd::ui::LayOutAlert(width, static_cast<int>(host.ownIcons.size()), sizes, host, out);
}

TEST(AlertLayout, KnownRecordAt96Dpi) {
    FakeHost host;
    AlertLayout l;
    ASSERT_EQ(0u, LayOut(host, &l));
    EXPECT_EQ(220, l.clientWidth);
    EXPECT_EQ((Rect{4, 4, 216, 0}), l.frame);
    EXPECT_EQ((Rect{144, 4, 216, 24}), l.logo);
    EXPECT_EQ(22, l.iconX);
    EXPECT_EQ(31, l.iconY);
    EXPECT_EQ((Rect{61, 31, 198, 63}), host.titleAsked);
    EXPECT_EQ((Rect{61, 39, 198, 63}), l.title);  // one line, centred beside the 32-pixel icon
    EXPECT_EQ((Rect{22, 76, 198, 76}), host.bodyAsked);
    EXPECT_EQ((Rect{22, 76, 198, 116}), l.body);
    EXPECT_EQ((Rect{4, 129, 216, 149}), l.band);
    EXPECT_EQ((Rect{22, 132, 198, 146}), l.caption);
    ASSERT_EQ(3u, l.links.size());
    EXPECT_EQ((Rect{22, 152, 38, 168}), l.links[0].icon);
    EXPECT_EQ((Rect{43, 152, 143, 168}), l.links[0].text);
    EXPECT_FALSE(l.links[0].usesDefaultIcon);
    EXPECT_EQ((Rect{22, 170, 38, 186}), l.links[1].icon);
    EXPECT_TRUE(l.links[1].usesDefaultIcon);
    EXPECT_EQ((Rect{43, 188, 198, 204}), l.links[2].text);  // cut at the right indent
    EXPECT_EQ(214, l.clientHeight);
    EXPECT_EQ(1, host.defaultIconLoads);
}

// At 144 dpi every margin, gap and band grows by half with the text, so the
// band's title and the links keep their room below the body.
TEST(AlertLayout, KnownRecordAt144Dpi) {
    FakeHost host;
    AlertLayout l;
    ASSERT_EQ(0u, LayOut(host, &l, 220, 144));
    EXPECT_EQ(330, l.clientWidth);
    EXPECT_EQ(6, l.frameWidth);
    EXPECT_EQ((Rect{6, 6, 324, 0}), l.frame);
    EXPECT_EQ((Rect{252, 6, 324, 26}), l.logo);
    EXPECT_EQ(33, l.iconX);
    EXPECT_EQ(36, l.iconY);
    EXPECT_EQ((Rect{91, 36, 297, 84}), host.titleAsked);
    EXPECT_EQ((Rect{91, 52, 297, 84}), l.title);
    EXPECT_EQ((Rect{33, 103, 297, 143}), l.body);
    EXPECT_EQ((Rect{6, 162, 324, 184}), l.band);
    EXPECT_EQ((Rect{33, 166, 297, 180}), l.caption);
    ASSERT_EQ(3u, l.links.size());
    EXPECT_EQ((Rect{33, 188, 57, 212}), l.links[0].icon);
    EXPECT_EQ((Rect{64, 188, 164, 212}), l.links[0].text);
    EXPECT_EQ((Rect{64, 215, 164, 239}), l.links[1].text);
    EXPECT_EQ((Rect{64, 242, 297, 266}), l.links[2].text);
    EXPECT_EQ(281, l.clientHeight);
}

TEST(AlertLayout, VariantsMoveTheRightPieces) {
    {
        SCOPED_TRACE("logo wider than the window: starts at the gap, cropped at the frame");
        FakeHost host;
        host.logoWidth = 250;
        AlertLayout l;
        ASSERT_EQ(0u, LayOut(host, &l));
        EXPECT_EQ((Rect{24, 4, 216, 24}), l.logo);
    }
    {
        SCOPED_TRACE("a wrapped title grows the block to its height");
        FakeHost host;
        host.titleHeight = 40;
        AlertLayout l;
        ASSERT_EQ(0u, LayOut(host, &l));
        EXPECT_EQ((Rect{61, 31, 198, 71}), l.title);
        EXPECT_EQ(84, l.body.top);
    }
    {
        SCOPED_TRACE("without a caption the band is 20 pixels high");
        FakeHost host;
        host.caption = nullptr;
        AlertLayout l;
        ASSERT_EQ(0u, LayOut(host, &l));
        EXPECT_EQ((Rect{4, 129, 216, 149}), l.band);
        EXPECT_EQ((Rect{}), l.caption);
    }
    {
        SCOPED_TRACE("text taller than the small icon: the icon is centred on it");
        FakeHost host;
        host.linkHeight = 20;
        AlertLayout l;
        ASSERT_EQ(0u, LayOut(host, &l));
        EXPECT_EQ((Rect{22, 154, 38, 170}), l.links[0].icon);
        EXPECT_EQ((Rect{43, 152, 143, 172}), l.links[0].text);
        EXPECT_EQ(174, l.links[1].text.top);
    }
    {
        SCOPED_TRACE("no default icon to be had: iconless links start at the indent");
        FakeHost host;
        host.defaultIconAvailable = false;
        AlertLayout l;
        ASSERT_EQ(0u, LayOut(host, &l));
        EXPECT_FALSE(l.links[1].hasIcon);
        EXPECT_EQ(22, l.links[1].text.left);
        EXPECT_EQ(1, host.defaultIconLoads);
    }
}

TEST(AlertLayout, RefusalsCarryTheirCodes) {
    struct Row {
        const char* what;
        int width;
        int dpi;
        void (*change)(FakeHost&);
        uint32_t expected;
    };
    const Row rows[] = {
        {"width 1", 1, 96, [](FakeHost&) {}, 24},
        {"width 1 at 120 dpi is still too narrow", 1, 120, [](FakeHost&) {}, 24},
        {"room for the frame but not the logo's gap", 20, 96, [](FakeHost&) {}, 24},
        {"no room for the title beside the icon", 80, 96, [](FakeHost&) {}, 24},
        {"corner pictures missing", 220, 96, [](FakeHost& h) { h.graphicsError = 4316; }, 4316},
        {"logo size unreadable", 220, 96, [](FakeHost& h) { h.logoReadable = false; }, 1450},
        {"title measures 0", 220, 96, [](FakeHost& h) { h.titleHeight = 0; }, 1450},
        {"link measures 0", 220, 96, [](FakeHost& h) { h.linkHeight = 0; }, 1450},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeHost host;
        row.change(host);
        AlertLayout l;
        EXPECT_EQ(row.expected, LayOut(host, &l, row.width, row.dpi));
    }
}

TEST(AlertLayout, WidthScalesAbove96DpiOnly) {
    EXPECT_EQ(220, vd::ui::ScaledAlertWidth(220, 96));
    EXPECT_EQ(220, vd::ui::ScaledAlertWidth(220, 72));
    EXPECT_EQ(275, vd::ui::ScaledAlertWidth(220, 120));
    EXPECT_EQ(23, vd::ui::ScaledAlertWidth(19, 120));  // 23.75 truncated
    FakeHost host;
    AlertLayout l;
    ASSERT_EQ(0u, LayOut(host, &l, 220, 120));
    EXPECT_EQ(275, l.clientWidth);
    EXPECT_EQ((Rect{198, 5, 270, 25}), l.logo);  // inside a frame of 5
}

TEST(AlertPlacement, SitsBesideTheTaskbarOnEachEdge) {
    using vd::ui::RollFrom;
    const Rect work{0, 0, 1024, 768};
    struct Row {
        const char* what;
        uint32_t edge;
        Rect taskbar;
        int x, y;
        RollFrom roll;
    };
    const int w = 230, h = 250;
    const Row rows[] = {
        {"left", vd::ui::kTaskbarLeft, {0, 0, 60, 768}, 60, 768 - h, RollFrom::Left},
        {"top", vd::ui::kTaskbarTop, {0, 0, 1024, 30}, 1024 - w, 30, RollFrom::Top},
        {"right", vd::ui::kTaskbarRight, {964, 0, 1024, 768}, 1024 - 60 - w, 768 - h, RollFrom::Right},
        {"bottom", vd::ui::kTaskbarBottom, {0, 738, 1024, 768}, 1024 - w, 738 - h, RollFrom::Bottom},
        {"no answer", vd::ui::kNoTaskbar, {}, 1024 - 60 - w, 768 - 60 - h, RollFrom::Bottom},
        {"an edge the shell never gives", 7, {0, 738, 1024, 768}, 1024 - 60 - w, 768 - 60 - h, RollFrom::Bottom},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vd::ui::TaskbarInfo taskbar;
        taskbar.edge = row.edge;
        taskbar.rect = row.taskbar;
        vd::ui::AlertPlacement at = vd::ui::PlaceAlert(work, taskbar, w, h);
        EXPECT_EQ(row.x, at.x);
        EXPECT_EQ(row.y, at.y);
        EXPECT_EQ(row.roll, at.roll);
    }
}

}  // namespace
