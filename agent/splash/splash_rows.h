#pragma once
// The rows of the built-in splash screen: which applications are revealed,
// with which picture, status line and product name. Platform-free.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vd::agent::splash {

constexpr int kRowCount = 4;

struct RowSpec {
    const char* appId;      // "KDR", "TWL", "JYN", "GXE"
    int kind;               // the legacy library's application kind
    int pictureControl;
    int textControl;
    const char* productKey; // under HKEY_LOCAL_MACHINE
};
extern const RowSpec kRows[kRowCount];

// What the machine says about one application.
struct RowFacts {
    int state = -1;             // 1 enabled, 0 disabled, 8 present, anything else unknown
    bool legacyPresent = false; // the legacy library's version probe answered nonzero
    bool showTab = true;        // customization file: "ShowTabs" flag of the application
    bool editionFlag = false;   // antivirus: the edition bit
    bool plus = false;          // firewall: "Plus" of its product key is 1
    bool iniPlus = false;       // firewall: customization file section "TWL" flag "Plus"
};

constexpr int kRowAbsent = -1;

struct RowPlan {
    bool revealed = false;
    int state = kRowAbsent;        // 1, 0, 8 or kRowAbsent
    uint16_t picture = 0;          // built-in bitmap of the resource module
    uint32_t statusMessage = 0;    // 0: no status line
    uint32_t productMessage = 0;
};
RowPlan PlanRow(int row, const RowFacts& facts);

// An application's own pictures: "src=<dll>,eimage=<n>,dimage=<n>". Names are
// compared without regard to case; reading stops at an item without "=",
// with an empty value or with an unknown name (what was read stays).
struct OwnPictures {
    std::string dll;
    uint16_t enabledImage = 0;   // 0: none
    uint16_t disabledImage = 0;
};
OwnPictures ParseOwnPictures(const std::string& text);
// The picture for a state (1 or 0), 0 when the application has none.
uint16_t OwnPictureFor(const OwnPictures& pictures, int state);

// The status line: `format` with its first "%s" (or "%1") replaced by
// `name`, every other character as written, cut to `capacity` - 1 characters.
std::string FillStatusLine(const std::string& format, const std::string& name, size_t capacity);

}  // namespace vd::agent::splash
