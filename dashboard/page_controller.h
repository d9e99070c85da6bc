#pragma once
// The dashboard page (command 4000): one window of the HTML host showing
// "VdDash.htm" with the scripting object as "VDDASHBOARD"; a start for
// another tab renavigates it, the same tab only brings it forward.
#include <windows.h>

#include <string>

#include "dashboard/command_line.h"
#include "dashboard/controller.h"
#include "support/owners.h"
#include "vddash.h"
#include "vghtml.h"

namespace vd::dash {

class DashboardApp;

class DashboardPageController : public CommandController {
public:
    explicit DashboardPageController(DashboardApp& app);
    ~DashboardPageController() override;

    DWORD Start() override;
    DWORD Stop() override;
    DWORD Show(LONG tab) override;
    DWORD Activate() override;
    DWORD OnFinished(DWORD_PTR result) override;

private:
    DWORD CreatePageWindow(const char* title, const PageWindowInfo& page);
    DWORD Navigate(const std::string& url);

    DashboardApp& app_;
    ComPtr<IVgHtmlHost> host_;
    ComPtr<IVgHtmlHostEvents> sink_;
    DWORD cookie_ = 0;
    ComPtr<IVdDashboard> dashboard_;
    LONG currentTab_ = -1;
};

}  // namespace vd::dash
