#pragma once
// The wizard window: one page at a time over its background picture, with
// skinned Back and Next/Finish buttons, on the calling thread.
#include <windows.h>

#include <string>
#include <vector>

#include "page_modules.h"
#include "support/message_origin.h"
#include "support/owners.h"

namespace vd::agent::wizard {

struct WizardTexts {
    std::string caption;
    std::string back = "< Back";
    std::string next = "Next >";
    std::string finish = "Finish";
};

class WizardWindow {
public:
    WizardWindow() = default;
    ~WizardWindow();
    WizardWindow(const WizardWindow&) = delete;
    WizardWindow& operator=(const WizardWindow&) = delete;

    // Binds the UI library of `programDir` (its skinned buttons), registers
    // the window class and creates the hidden window. 0, or the wizard status.
    DWORD Create(const char* programDir, const WizardTexts& texts);
    // Creates the page's dialog (when it has one) under the window; the first
    // page gives the window its client size. The page must outlive the window.
    DWORD AddPage(LoadedPage* page);
    // Shows the first page and runs until Finish or until the window is gone.
    DWORD Run();

    size_t pageCount() const { return pages_.size(); }

private:
    struct Page {
        LoadedPage* loaded;
        HWND dialog;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void SizeTo(SIZE client);
    SIZE FrameSize(SIZE client) const;
    void CreateButtons();
    void PlaceButtons(SIZE client);
    void FollowDensity(WPARAM wParam, LPARAM lParam);
    void PressFromKeyboard(WORD command);
    void ShowPage(size_t index);
    void Finish();
    LRESULT FillButtonRects(LPARAM lParam);

    Library uiLibrary_;
    MessageOriginWatch watch_;  // addresses in messages are read only from the wizard's own thread
    HWND window_ = nullptr;
    HWND forward_ = nullptr;
    HWND back_ = nullptr;
    Icon bigIcon_, smallIcon_;
    WizardTexts texts_;
    std::vector<Page> pages_;
    int dpi_ = 96;  // the density the window is laid out for
    size_t current_ = 0;
    bool running_ = false;
    bool finished_ = false;
    DWORD thread_ = 0;
};

}  // namespace vd::agent::wizard
