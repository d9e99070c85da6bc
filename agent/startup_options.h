#pragma once
// The agent's command line and the operating-system code of the
// "InstallPlatform" check. Platform-free so both are tested natively.
#include <string>
#include <vector>

namespace vd::agent {

enum class ServerAction { None, Register, Unregister };

struct StartupOptions {
    ServerAction serverAction = ServerAction::None;
    bool launchDashboard = false;  // "LaunchBN"
    bool splash = true;            // off with "nosplash"
    bool wizard = true;            // off with "nowow"
    std::string eventName;         // "event:<name>", the installer's event
};

constexpr size_t kMaxEventName = 260;

// Every argument (the program's path included) is examined: the option is the
// text after the first "-" or "/" in it, compared without regard to case.
// "RegServer"/"UnregServer" end the scan.
StartupOptions ParseCommandLine(const std::vector<std::string>& arguments);

// The code the installer recorded as "InstallPlatform": 1 Windows 95, 2 98,
// 5 Me, 3 NT 4 or older, 4 2000, 6 XP and later 5.x, 0 anything else.
constexpr unsigned kPlatformWindows = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr unsigned kPlatformNT = 2;       // VER_PLATFORM_WIN32_NT
unsigned OperatingSystemCode(bool queried, unsigned platform, unsigned major, unsigned minor);

}  // namespace vd::agent
