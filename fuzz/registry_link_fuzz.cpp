// Menu link texts from definition files and the registry: "$REG$" references,
// handler start requests and the openable-address rule.
#include <string>

#include "links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vd::actions::RegistryLink link;
    if (vd::actions::IsRegistryLink(text)) vd::actions::ParseRegistryLink(text, &link);
    vd::actions::IsOpenableLink(text);
    vd::actions::HandlerStartRequest request;
    vd::actions::ParseHandlerStartRequest(text, &request);
    return 0;
}
