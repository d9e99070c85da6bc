#include "update/engine/engine_rules.h"

#include <cctype>
#include <cstring>

#include "update/update_rules.h"

namespace vd {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameWord(const char* a, size_t length, const char* word) {
    if (strlen(word) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(word[i]))) return false;
    return true;
}

// The first character after the program's name (a quoted or a bare token).
// "-" and "/" never occur as trail bytes of a double-byte character, so
// stepping byte by byte finds the same introducer as a multibyte-aware walk.
const char* AfterProgramName(const char* line) {
    while (IsBlank(*line)) ++line;
    if (*line == '"') {
        const char* close = strchr(line + 1, '"');
        return close ? close + 1 : line + strlen(line);
    }
    while (*line && !IsBlank(*line)) ++line;
    return line;
}

bool SameTextNoCase(const std::string& a, const char* b) { return SameWord(a.c_str(), a.size(), b); }

}  // namespace

EngineCommand ParseEngineCommand(const char* commandLine) {
    if (!commandLine) return EngineCommand::None;
    const char* rest = AfterProgramName(commandLine);
    const char* introducer = strpbrk(rest, "-/");
    if (!introducer) return EngineCommand::None;
    const char* word = introducer + 1;
    size_t length = strlen(word);
    while (length > 0 && IsBlank(word[length - 1])) --length;
    const struct {
        const char* word;
        EngineCommand command;
    } kWords[] = {
        {"Schedule", EngineCommand::Schedule},
        {"Manual", EngineCommand::Manual},
        {"Uninstall", EngineCommand::Uninstall},
    };
    for (const auto& entry : kWords)
        if (SameWord(word, length, entry.word)) return entry.command;
    return EngineCommand::Unrecognised;
}

bool IsFailureResult(uint32_t result) {
    return result == NO_INTERNET_CONN || result == NO_SERVER_CONN || result == UPDATE_ERROR ||
           result == UPDATE_AUTOCHECK_DISABLED;
}

bool EndsPass(uint32_t result) {
    return result == NO_INTERNET_CONN || result == NO_SERVER_CONN || result == UPDATE_ERROR || result == OVERDUE_TOLD;
}

bool CountsAsContact(uint32_t result, bool manualMode, bool autoCheck, const std::string& displayName) {
    if (!manualMode && !autoCheck) return false;
    if (result != UPDATE_FOUND && result != NO_UPDATE) return false;
    return !SameTextNoCase(displayName, "AlertPing") && !SameTextNoCase(displayName, "SendData") &&
           !SameTextNoCase(displayName, "NewsPing");
}

FoundUpdateStep StepForFoundUpdate(const std::string& lastEntryProcessed, const std::string& serviceName,
                                   bool sameHeld, bool otherHeld) {
    if (lastEntryProcessed.empty()) return FoundUpdateStep::PresentThis;
    if (sameHeld) return FoundUpdateStep::HoldAsNextAndStop;
    if (serviceName != lastEntryProcessed)
        return otherHeld ? FoundUpdateStep::DropAnother : FoundUpdateStep::HoldAsOther;
    return FoundUpdateStep::HoldAsSame;
}

UpdateChoice ChooseUpdate(bool nextHeld, bool otherHeld, bool sameHeld, bool pendingHeld, bool pendingIsSame) {
    if (nextHeld) return UpdateChoice::Next;
    if (otherHeld) return UpdateChoice::Other;
    if (sameHeld) return pendingHeld && !pendingIsSame ? UpdateChoice::Pending : UpdateChoice::Same;
    return pendingHeld ? UpdateChoice::Pending : UpdateChoice::None;
}

std::string WithoutBrand(const std::string& displayName) {
    for (const char* brand : {"VandrelNet ", "Vandrel "})
        if (displayName.compare(0, strlen(brand), brand) == 0) return displayName.substr(strlen(brand));
    return displayName;
}

}  // namespace vd
