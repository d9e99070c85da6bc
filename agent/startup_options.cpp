#include "startup_options.h"

#include <strings.h>

namespace vd::agent {

namespace {

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

void ApplyOption(const std::string& option, StartupOptions* options) {
    static const char kEvent[] = "event:";
    if (SameText(option, "LaunchBN")) {
        options->launchDashboard = true;
    } else if (SameText(option, "nosplash")) {
        options->splash = false;
    } else if (SameText(option, "nowow")) {
        options->wizard = false;
    } else if (strncasecmp(option.c_str(), kEvent, sizeof(kEvent) - 1) == 0) {
        const std::string name = option.substr(sizeof(kEvent) - 1);
        if (!name.empty() && name.size() <= kMaxEventName) options->eventName = name;
    }
}

}  // namespace

StartupOptions ParseCommandLine(const std::vector<std::string>& arguments) {
    StartupOptions options;
    for (const std::string& argument : arguments) {
        const size_t mark = argument.find_first_of("-/");
        if (mark == std::string::npos) continue;
        const std::string option = argument.substr(mark + 1);
        if (SameText(option, "RegServer")) {
            options.serverAction = ServerAction::Register;
            break;
        }
        if (SameText(option, "UnregServer")) {
            options.serverAction = ServerAction::Unregister;
            break;
        }
        ApplyOption(option, &options);
    }
    return options;
}

unsigned OperatingSystemCode(bool queried, unsigned platform, unsigned major, unsigned minor) {
    if (!queried) return 0;
    if (platform == kPlatformWindows) {
        if (minor == 0) return 1;
        return minor < 90 ? 2 : 5;
    }
    if (platform == kPlatformNT) {
        if (major < 5) return 3;
        if (major == 5) return minor == 0 ? 4 : 6;
    }
    return 0;
}

}  // namespace vd::agent
