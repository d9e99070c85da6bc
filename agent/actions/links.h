#pragma once
// Links the agent opens: registry references in menu links, the handler
// start request, and which addresses may be opened at all. Platform-free.
#include <string>

namespace vd::actions {

// The fallback address when a registry reference names an empty value.
extern const char kMakerHomePage[];

// A "$REG$" link: "...KEY...=<key path>:...OBFSENTRY=<value>" (a protected
// value) or "...:...NAME=<value>" (a plain value); the key is under
// HKEY_LOCAL_MACHINE.
struct RegistryLink {
    std::string keyPath;
    std::string valueName;
    bool protectedValue = false;
};
bool IsRegistryLink(const std::string& text);
// False when the text lacks "KEY", the "=" of the key, or both value words.
bool ParseRegistryLink(const std::string& text, RegistryLink* out);

// Links read from the registry, definition files or the customization file
// are opened only when they are web or mail addresses: anything else (a
// program, a "file:" URL, a UNC path) would let whoever wrote the value run
// what they like at the user's click.
bool IsOpenableLink(const std::string& link);

// The request of command 100: "{" CLSID "}" then the arguments for the
// class's server program. False when either brace is missing.
struct HandlerStartRequest {
    std::string classId;    // with its braces
    std::string arguments;  // possibly empty
};
bool ParseHandlerStartRequest(const std::string& request, HandlerStartRequest* out);

}  // namespace vd::actions
