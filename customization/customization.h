#pragma once
// Vendor customization: values carried in the "Custom" subkey of one
// installed application (or of the Agent key itself, source "hub"), and the
// INI customization file. Every reader goes to the registry or file each time,
// so a changed customization takes effect at the next use.
#include <windows.h>

namespace vd {

extern const char kHubSource[];  // "hub": the Agent key's own "Custom" subkey

// The application id under "Apps" whose customization is used, or "hub" when
// the applications disagree on the CustomID or one lacks its values.
void ChooseCustomizationSource(char* out, size_t capacity);

// Readers of the chosen source; a missing value or one of another type gives
// the default.
DWORD ReadCustomNumber(const char* name, DWORD defaultValue);
// Strings are read into `readBytes` (a longer value gives the default): 260
// but for the splash's launch line, which may be four times a path.
constexpr DWORD kCustomStringBytes = 260;
void ReadCustomString(const char* name, char* out, size_t capacity, const char* defaultValue,
                      DWORD readBytes = kCustomStringBytes);
// A file path: a value naming no existing file on a fixed local drive is
// dropped, and the Agent key's own "Custom" value (not checked: its reader
// applies its own rule) or else the default is used instead.
void ReadCustomFile(const char* name, char* out, size_t capacity, const char* defaultValue);

// The INI customization file: "Content_File" of "SecurityNews\OEM" when it is
// found on a fixed local drive, else "oemcfg.ini" beside the program when it
// exists; empty for none. A content file elsewhere is refused (logged).
void CustomizationFile(char* out, size_t capacity);

// Where the readers log what they refuse (one line each); programs that keep
// a result log set it once at start, before other threads run. None: silent.
using CustomizationLog = void (*)(const char* line);
void SetCustomizationLog(CustomizationLog log);
// A flag is on only when stored as a string whose number is 1; stored any
// other way it is off; without the file or entry it is `defaultValue`.
int ReadIniFlag(const char* section, const char* key, int defaultValue);
// A string entry; empties `out` when there is none. 0 when found.
DWORD ReadIniString(const char* section, const char* key, char* out, size_t capacity);

}  // namespace vd
