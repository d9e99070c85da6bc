#include "update/engine/download_offer.h"

#include "interfaces/engine_window.h"
#include "support/resource_module.h"
#include "update/engine/engine_rules.h"
#include "update/engine/window_ops.h"

namespace vd {

namespace {

constexpr DWORD kInstallTextId = 2023, kDownloadedTextId = 2024, kDownloadedQuestionId = 2025,
                kUnnamedDownloadId = 2026, kCloseId = 41;

void ShowCloseButton(HWND window) {
    ShowControl(window, kCloseButtonId, true);
    if (!IsWindowShown(window)) return;
    FocusControl(window, kCloseButtonId);
    BringToForeground(window);
}

}  // namespace

std::string ShownDownloadName(const ResourceModule& resources, const std::string& displayName) {
    if (!displayName.empty()) return WithoutBrand(displayName);
    char unnamed[512] = "";
    resources.FormatModuleMessage(kUnnamedDownloadId, unnamed, sizeof(unnamed), nullptr);
    return WithoutBrand(unnamed);
}

// The status text changes last: it is the message the buttons belong to.
void ShowInstallOffer(HWND window, const ResourceModule& resources, const std::string& name) {
    SetWindowLongPtrA(GetDlgItem(window, kActionButtonId), GWLP_ID, kInstallButtonId);
    SetControlMessage(window, kInstallButtonId, resources, kInstallTextId);
    ShowControl(window, kInstallButtonId, true);
    ShowCloseButton(window);
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(name.c_str())};
    char offer[2048] = "", question[1024] = "";
    resources.FormatModuleMessage(kDownloadedTextId, offer, sizeof(offer), inserts);
    resources.FormatModuleMessage(kDownloadedQuestionId, question, sizeof(question), nullptr);
    SetControlText(window, kStatusTextId, (std::string(offer) + "\n\n" + question).c_str());
}

void ShowDownloadMessage(HWND window, const ResourceModule& resources, DWORD textId, const std::string& name) {
    ShowControl(window, kActionButtonId, false);
    ShowControl(window, kInstallButtonId, false);
    SetControlMessage(window, kCloseButtonId, resources, kCloseId);
    ShowCloseButton(window);
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(name.c_str())};
    SetControlMessage(window, kStatusTextId, resources, textId, inserts);
}

}  // namespace vd
