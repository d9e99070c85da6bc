#include "wow_fixture.h"

#include <cstring>

#include "interfaces/welcome_pages.h"
#include "support/settings.h"
#include "support/testing/testkit.h"

namespace vd::agent::testing {

WowPages::WowPages() : folder_("VdWowPagesTest") {
    folder_.CopyFromBuild("VdWowPage.dll");
    folder_.CopyFromBuild("VdWowBack.dll");
}

std::string WowPages::Background(const char* id) const {
    return "DLLPath=" + folder_.File("VdWowBack.dll") + ",Background=" + id;
}

std::string WowPages::Template() const { return "DLLPath=" + folder_.File("VdWowPage.dll") + ",Template=100"; }

std::string WowPages::Procedure(const char* name) const {
    return "DLLPath=" + folder_.File("VdWowPage.dll") + ",Procedure=" + name;
}

void WritePage(const std::string& sub, const std::string& background, const std::string& templ,
               const std::string& procedure, const std::string& title, long pageClass) {
    const struct {
        const char* name;
        const std::string& text;
    } values[] = {{"Background", background}, {"Template", templ}, {"Procedure", procedure}, {"Title", title}};
    for (const auto& value : values) {
        if (value.text.empty()) continue;
        WriteAgentProtected(sub.c_str(), value.name, REG_SZ, value.text.c_str(),
                            static_cast<DWORD>(value.text.size() + 1));
    }
    if (pageClass != -1) {
        const DWORD key = static_cast<DWORD>(pageClass);
        WriteAgentProtected(sub.c_str(), "Class", REG_DWORD, &key, sizeof(key));
    }
}

void WriteAppId(const char* app) {
    WriteAgentProtected((std::string("Apps\\") + app).c_str(), "AppId", REG_SZ, app,
                        static_cast<DWORD>(strlen(app) + 1));
}

HWND WaitForWizard(DWORD timeoutMs) {
    HWND found = nullptr;
    vd::testing::WaitFor([&] {
        found = FindWindowA(VDWOW_WINDOW_CLASS, nullptr);
        return found && IsWindowVisible(found);
    }, timeoutMs);
    return found;
}

std::string WindowText(HWND window) {
    char text[MAX_PATH] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

namespace {

// Moves the cursor onto the button. Wine answers GetCursorPos from its server for
// 100 ms after a move and then from the X display, whose pointer a move does not
// always reach (and a move to where the server already has it is none): move to a
// fresh spot on the button each time, until the display agrees.
void PointAt(HWND button, int attempt) {
    RECT rect{};
    GetWindowRect(button, &rect);
    const POINT spot{(rect.left + rect.right) / 2 + attempt % 5 - 2, (rect.top + rect.bottom) / 2 + attempt % 3 - 1};
    DWORD moved = 0;
    vd::testing::WaitFor([&] {
        POINT now{};
        GetCursorPos(&now);
        if (moved && GetTickCount() - moved > 150 && now.x == spot.x && now.y == spot.y) return true;
        if (!moved || GetTickCount() - moved > 300) {
            // Off the spot and back: the server never takes the move for a stay.
            SetCursorPos(spot.x + 1, spot.y);
            SetCursorPos(spot.x, spot.y);
            moved = GetTickCount();
        }
        return false;
    }, 2000, 50);
}

}  // namespace

bool ClickButton(HWND wizard, int id) {
    // BM_CLICK is handled (or let go) before SendMessage returns: a page step shows at
    // once, the end within moments, and a click that did nothing may be repeated
    // without any risk of a second step.
    const std::string before = WizardState(wizard);
    const auto movedOn = [&] { return !IsWindow(wizard) || WizardState(wizard) != before; };
    for (int attempt = 0; attempt < 8; ++attempt) {
        HWND button = GetDlgItem(wizard, id);
        if (!button) return false;
        PointAt(button, attempt);
        SendMessageA(button, BM_CLICK, 0, 0);
        if (vd::testing::WaitFor(movedOn, 1000)) return true;
    }
    return false;
}

std::string WizardState(HWND wizard) {
    HWND forward = GetDlgItem(wizard, VDWOW_BUTTON_NEXT);
    if (!forward) forward = GetDlgItem(wizard, VDWOW_BUTTON_FINISH);
    HWND back = GetDlgItem(wizard, VDWOW_BUTTON_BACK);
    return WindowText(wizard) + " | " + std::to_string(forward ? GetDlgCtrlID(forward) : 0) + " " +
           (forward ? WindowText(forward) : "-") + " | back " + (back && IsWindowEnabled(back) ? "on" : "off");
}

}  // namespace vd::agent::testing
