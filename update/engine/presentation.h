#pragma once
// How the update window shows what a ping run found. The ping thread puts
// one request in the window's slot, rings the window's doorbell (a private
// message without parameters) and waits until the presentation ends or the
// engine stops. PresentPingResult runs on the window's thread.
#include <windows.h>

#include <string>

#include "interfaces/vduilib.h"
#include "support/owners.h"
#include "update/server_answer.h"

namespace vd {

class Config;
class ResourceModule;

enum class PresentationKind {
    PingAlert,      // an alert answer shown as an HTML dialog ("AlertWindow" starting with 0)
    SecurityAlert,  // an alert answer shown as a slide-in alert window
    UpdateAlert,    // an update found in schedule mode, as a slide-in alert window
    ManualUpdate,   // an update found in manual mode
};

struct PresentationRequest {
    PresentationKind kind = PresentationKind::SecurityAlert;
    AnswerValue answer;
    std::string serviceName;        // of the update (Config's at the time of the request)
    int linkNumber = -1;            // -1: the alert shown directly
};

// What the window's thread may use while presenting.
struct PresentationContext {
    HWND updateWindow = nullptr;
    const ResourceModule* resources = nullptr;
    Config* config = nullptr;
    PFN_ShowAlertWindowEx showAlertWindowEx = nullptr;  // either may be null
    PFN_ShowAlertWindow showAlertWindow = nullptr;
};

enum class PresentationState {
    Finished,  // shown (or refused): the ping thread goes on at once
    Showing,   // a window stays open; EndPresentation is called when the user is done with it
};

PresentationState PresentPingResult(const PresentationContext& context, const PresentationRequest& request);

// Lets the waiting ping thread go on after a presentation that answered
// Showing. Any thread; nothing happens when no presentation is open.
void EndPresentation();

}  // namespace vd
