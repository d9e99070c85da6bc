// Until alerts and update prompts are shown, a presentation request is
// logged and ends at once, so that the ping thread goes on.
#include "update/engine/presentation.h"

#include "update/update_log.h"

namespace vd {

PresentationState PresentPingResult(const PresentationContext&, const PresentationRequest& request) {
    static const char* const kNames[] = {"HTML alert", "security alert", "update alert", "manual-mode update"};
    UpdateLog("Presentation not part of this build: %s for '%s' logged only.", kNames[int(request.kind)],
              request.serviceName.c_str());
    return PresentationState::Finished;
}

}  // namespace vd
