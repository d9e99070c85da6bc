#pragma once
// The dashboard's start words and its page configuration line. Needs no
// Windows, so it is also tested natively.
#include <cstdint>
#include <string>

namespace vd::dash {

struct ParsedCommand {
    int32_t command;
    int32_t tab;
};

// Words separated by blanks, "/" or "-", compared without case; the first
// command word ("start", "update") and the first tab word ("kdr", "twl",
// "jyn", "gxe") win. Defaults: start, the default tab.
ParsedCommand ParseCommandLine(const char* arguments);

// The application word of a tab code ("kdr" ...), "" for the default tab or
// an unknown code.
const char* TabWord(int32_t tab);

// A page's window description from its configuration line: at least four
// tokens separated by blanks or commas (further ones are ignored): width,
// height as decimal numbers, then two flags, each on when its token begins
// with "1". False for a line that does not have that shape, or whose size is
// not 1 to 16384 pixels each way.
struct PageWindowInfo {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 800;
    int32_t height = 600;
    bool showOption2 = false;
    bool sysMenu = true;
};
bool ParsePageLine(const std::string& line, PageWindowInfo* info);

}  // namespace vd::dash
