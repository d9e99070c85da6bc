#pragma once
// The alert window's geometry: where the frame, logo, title, body, band and
// links go, and where the window sits next to the taskbar. No Windows here:
// the window supplies sizes and text measurements through AlertLayoutHost,
// so the numbers can be checked on any machine.
#include <cstdint>
#include <vector>

namespace vd::ui {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Status codes of the layout (the Win32 values the DLL returns).
enum : uint32_t {
    kLayoutOk = 0,
    kLayoutTooNarrow = 24,       // ERROR_BAD_LENGTH
    kLayoutNoMeasure = 1450,     // ERROR_NO_SYSTEM_RESOURCES
};

// What the layout asks of the window, step by step, in this order.
class AlertLayoutHost {
public:
    virtual ~AlertLayoutHost() = default;
    virtual uint32_t LoadStyleGraphics() = 0;             // brushes, corners, cursor
    virtual bool LogoSize(int* width, int* height) = 0;
    // Height of the title wrapped within `rect`'s width; 0 = measuring failed.
    virtual int TitleTextHeight(const Rect& rect) = 0;
    // Creates the body at `rect` (height 0), fills it and returns the
    // rectangle it asks for.
    virtual uint32_t CreateBody(const Rect& rect, Rect* resized) = 0;
    virtual bool HasCaption() = 0;
    virtual int CaptionTextHeight() = 0;
    virtual bool LinkHasOwnIcon(int link) = 0;
    virtual bool LoadDefaultLinkIcon() = 0;               // false: none available
    // One-line size of a link's text.
    virtual void LinkTextExtent(int link, int* width, int* height) = 0;
};

// The window's density and its icon sizes at that density; every other
// figure of the layout is written for 96 dpi and scaled to dpiY.
struct SystemSizes {
    int dpiY = 96;
    int cxIcon = 32, cyIcon = 32;
    int cxSmIcon = 16, cySmIcon = 16;
};

struct LinkLayout {
    bool hasIcon = false;
    bool usesDefaultIcon = false;
    Rect icon;
    Rect text;
};

struct AlertLayout {
    int clientWidth = 0;
    int clientHeight = 0;
    int frameWidth = 0;       // the coloured frame's thickness
    Rect frame;               // left, top and right of the inner frame (bottom unused)
    Rect logo;
    int iconX = 0, iconY = 0;
    Rect title;
    Rect body;
    Rect band;
    Rect caption;
    std::vector<LinkLayout> links;
};

// A 96-dpi figure (the requested client width, a margin, a gap) at dpiY:
// scaled above 96 dpi, kept as it is at and below.
int ScaledAlertWidth(int cxWidth, int dpiY);

uint32_t LayOutAlert(int cxWidth, int linkCount, const SystemSizes& sizes,
                     AlertLayoutHost& host, AlertLayout* layout);

// The taskbar as the shell reports it; edge kNoTaskbar when it did not answer.
enum TaskbarEdge : uint32_t {
    kTaskbarLeft = 0, kTaskbarTop = 1, kTaskbarRight = 2, kTaskbarBottom = 3,
    kNoTaskbar = 9999,
};
struct TaskbarInfo {
    uint32_t edge = kNoTaskbar;
    Rect rect;
};

enum class RollFrom { Left, Top, Right, Bottom };  // the side the alert rolls in from

struct AlertPlacement {
    int x = 0, y = 0;
    RollFrom roll = RollFrom::Bottom;
};

AlertPlacement PlaceAlert(const Rect& workArea, const TaskbarInfo& taskbar, int width, int height);

}  // namespace vd::ui
