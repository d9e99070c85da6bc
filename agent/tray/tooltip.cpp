#include "tooltip.h"

#include <algorithm>
#include <cctype>

namespace vd::tray {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

bool ApplyIconState(std::vector<std::string>* attention, const std::string& name, long state) {
    const std::string cut = name.substr(0, kAppNameChars);
    auto found = std::find_if(attention->begin(), attention->end(),
                              [&](const std::string& n) { return SameName(n, cut); });
    if (state == kIconStateNormal && found != attention->end()) {
        attention->erase(found);
        return true;
    }
    if (state == kIconStateAttention && found == attention->end()) {
        attention->push_back(cut);
        return true;
    }
    return false;
}

std::string BuildTooltip(const std::vector<std::string>& attention, const std::string& attentionWord,
                         const std::string& idleText, bool newShell) {
    const size_t limit = newShell ? kNewShellTipChars : kOldShellTipChars;
    if (attention.empty()) return idleText.substr(0, limit);
    const std::string word = attentionWord.substr(0, kAttentionWordChars);
    // The old shell's entries each carry their ", " (the last one dropped
    // at the end); the new shell's line breaks go between entries.
    const std::string oldShellSeparator = ", ";
    std::string tip;
    for (const std::string& name : attention) {
        std::string entry = newShell && !tip.empty() ? "\n" : "";
        entry += name + ": " + word;
        if (!newShell) entry += oldShellSeparator;
        if (tip.size() + entry.size() > limit) break;
        tip += entry;
    }
    if (!newShell && !tip.empty()) tip.resize(tip.size() - oldShellSeparator.size());
    return tip;
}

}  // namespace vd::tray
