// Starting application handlers and opening the support link are not built
// yet: the handler request is freed unused and no link is opened.
#include "agent_features.h"

namespace vd::agent {

void StartHandler(AgentState&, wchar_t* request) { CoTaskMemFree(request); }
DWORD OpenSupportLink(AgentState&) { return ERROR_CALL_NOT_IMPLEMENTED; }

}  // namespace vd::agent
