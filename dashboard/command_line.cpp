/*
 * Turns the dashboard's argument string into a command code and a tab code, and a page
 * configuration line into a window size and two flags. Both inputs go through SplitOn, which cuts
 * text at any separator character and drops empty pieces. The command line then matches each piece
 * against the kWords table. The page line reads its first two pieces with ParseDecimal and its
 * next two as flags.
 */
#include "dashboard/command_line.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vd::dash {

namespace {

// One known word: isCommand tells whether code fills ParsedCommand::command or ParsedCommand::tab.
struct Word {
    const char* text;
    bool isCommand;
    int32_t code;
};

const Word kWords[] = {
    {"start", true, 4000}, {"update", true, 4001}, {"kdr", false, 5001},
    {"twl", false, 5002},  {"jyn", false, 5003},   {"gxe", false, 5004},
};

// Only `a` is lowered, so `b` must already be lower case: "Start" matches "start", but a table
// word with capitals would never match.
bool SameWord(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Runs of separators give no empty tokens, so "a//b" yields "a" and "b". A NUL character inside
// the text also splits, since strchr finds the separators' terminator.
std::vector<std::string> SplitOn(const std::string& text, const char* separators) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

// Accepts only a token that strtol consumes completely, so "12px" fails at *end. A leading sign
// passes, and a value outside int32 fails even where long is 64 bits.
bool ParseDecimal(const std::string& token, int32_t* value) {
    if (token.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(token.c_str(), &end, 10);
    if (*end || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// Larger than any screen, small enough that borders added to it cannot overflow.
constexpr int32_t kMaxPageSide = 16384;

}  // namespace

ParsedCommand ParseCommandLine(const char* arguments) {
    // These defaults stand when no word matches: command 4000 (start) and tab 5000, which TabWord
    // turns into "".
    ParsedCommand parsed{4000, 5000};
    bool haveCommand = false, haveTab = false;
    // A null argument string reads as empty, so the defaults come back unchanged.
    for (const std::string& token : SplitOn(arguments ? arguments : "", " \t/-")) {
        for (const Word& word : kWords) {
            if (!SameWord(token, word.text)) continue;
            // Later words of a kind already chosen are skipped, so "update start" gives update.
            if (word.isCommand && !haveCommand) {
                parsed.command = word.code;
                haveCommand = true;
            } else if (!word.isCommand && !haveTab) {
                parsed.tab = word.code;
                haveTab = true;
            }
        }
    }
    return parsed;
}

const char* TabWord(int32_t tab) {
    for (const Word& word : kWords)
        if (!word.isCommand && word.code == tab) return word.text;
    return "";
}

bool ParsePageLine(const std::string& line, PageWindowInfo* info) {
    // SplitOn never yields an empty token, so reading [0] of tokens 2 and 3 stays in range.
    const std::vector<std::string> tokens = SplitOn(line, " \t,");
    if (tokens.size() < 4) return false;
    PageWindowInfo parsed;
    if (!ParseDecimal(tokens[0], &parsed.width) || !ParseDecimal(tokens[1], &parsed.height)) return false;
    if (parsed.width < 1 || parsed.width > kMaxPageSide || parsed.height < 1 || parsed.height > kMaxPageSide)
        return false;
    // Only the first character counts, so "1", "10" and "1x" all turn the flag on.
    parsed.showOption2 = tokens[2][0] == '1';
    parsed.sysMenu = tokens[3][0] == '1';
    *info = parsed;
    return true;
}

}  // namespace vd::dash
