#pragma once
// The tray icon's tooltip and the attention list behind it. Platform-free.
#include <cstddef>
#include <string>
#include <vector>

namespace vd::tray {

// Tooltip limits of the two shell generations, in characters.
constexpr size_t kOldShellTipChars = 63;
constexpr size_t kNewShellTipChars = 127;
// The attention word (a resource message) is cut to this many characters.
constexpr size_t kAttentionWordChars = 49;
constexpr size_t kAppNameChars = 259;

// Icon states an application reports.
constexpr long kIconStateNormal = 1;
constexpr long kIconStateAttention = 2;

// The attention list: names of the applications asking for attention, in
// the order they asked, compared without regard to case. State 1 removes the
// name, 2 appends it when absent; other states change nothing. True when the
// list changed.
bool ApplyIconState(std::vector<std::string>* attention, const std::string& name, long state);

// The tooltip: idleText when nobody asks for attention, else one
// "name: word" entry per application, joined with ", " (old shell) or a line
// break (new shell). An entry that does not fit completely is dropped with
// every entry after it, so the text never ends in a separator or a cut name.
std::string BuildTooltip(const std::vector<std::string>& attention, const std::string& attentionWord,
                         const std::string& idleText, bool newShell);

}  // namespace vd::tray
