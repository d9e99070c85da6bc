#pragma once
// The update engine's fixed rules that need no Windows: the command word,
// what a handler's result leads to, and which found update is presented
// when several applications have one.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vd {

enum class EngineCommand { None, Schedule, Manual, Uninstall, Unrecognised };

// The command word is the text after the first "-" or "/" that follows the
// program's own name (quoted or not: a short path may hold a "-"), compared
// whole and without regard to case; trailing blanks are ignored. No
// introducer at all means no command.
EngineCommand ParseEngineCommand(const char* commandLine);

// Results after which a run tells the user something (manual mode, or an
// overdue check) instead of rescheduling: no connection, no server, error,
// automatic checks off.
bool IsFailureResult(uint32_t result);
// Results that end a pass (asynchronous or synchronous) at once.
bool EndsPass(uint32_t result);
// A handler's result that proves the server was reached and counts as a
// contact: 4 or 5 from an update check, when the run is manual or automatic
// checking is on. The built-in checks do not count.
bool CountsAsContact(uint32_t result, bool manualMode, bool autoCheck, const std::string& displayName);

// Found updates held during the synchronous pass. Each application gets
// its turn: the update of the service presented last time ("same") is kept
// back in favour of the first one after it ("next"), else the first of
// another service ("other").
enum class FoundUpdateStep {
    PresentThis,      // nothing was presented before: this update, and stop the pass
    HoldAsNextAndStop,
    HoldAsOther,
    DropAnother,      // an "other" is already held: release this one
    HoldAsSame,
};
FoundUpdateStep StepForFoundUpdate(const std::string& lastEntryProcessed, const std::string& serviceName,
                                   bool sameHeld, bool otherHeld);

enum class UpdateChoice { Next, Other, Same, Pending, None };
// pendingIsSame: the update the handlers left pending is the held "same".
UpdateChoice ChooseUpdate(bool nextHeld, bool otherHeld, bool sameHeld, bool pendingHeld, bool pendingIsSame);

// The synchronous pass's found updates by the rules above, and the one it
// presents. `Update` is what the caller keeps of a found update.
template <typename Update>
class UpdateTurns {
public:
    explicit UpdateTurns(std::string lastEntryProcessed) : lastEntry_(std::move(lastEntryProcessed)) {}

    // An update found for `serviceName`; true when the pass stops here.
    bool Found(const Update& update, const std::string& serviceName) {
        pending_ = update;
        pendingIsSame_ = false;
        switch (StepForFoundUpdate(lastEntry_, serviceName, bool(same_), bool(other_))) {
        case FoundUpdateStep::PresentThis:
            return true;
        case FoundUpdateStep::HoldAsNextAndStop:
            next_ = update;
            return true;
        case FoundUpdateStep::HoldAsOther:
            other_ = update;
            break;
        case FoundUpdateStep::DropAnother:
            pending_.reset();
            break;
        case FoundUpdateStep::HoldAsSame:
            same_ = update;
            pendingIsSame_ = true;
            break;
        }
        return false;
    }

    // The update to present; null when none was found.
    const Update* Chosen() const {
        switch (ChooseUpdate(bool(next_), bool(other_), bool(same_), bool(pending_), pendingIsSame_)) {
        case UpdateChoice::Next: return &*next_;
        case UpdateChoice::Other: return &*other_;
        case UpdateChoice::Same: return &*same_;
        case UpdateChoice::Pending: return &*pending_;
        case UpdateChoice::None: break;
        }
        return nullptr;
    }

private:
    std::string lastEntry_;
    std::optional<Update> same_, other_, next_, pending_;
    bool pendingIsSame_ = false;
};

// The name a download of the update manager is shown under: its display
// name without a leading "VandrelNet " or else "Vandrel " (the window's text
// names the maker already).
std::string WithoutBrand(const std::string& displayName);

}  // namespace vd
