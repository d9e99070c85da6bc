#include "tooltip.h"

#include <gtest/gtest.h>

namespace {

using vd::tray::BuildTooltip;

TEST(TrayTooltip, EntriesJoinedAndCutAtLastCompleteEntry) {
    const std::vector<std::string> three = {"AntiVirus", "Firewall", "Sample Tool"};
    const std::string word = "needs attention";
    const std::string longWord(60, 'w');  // cut to 49 characters
    struct Row {
        const char* what;
        std::vector<std::string> names;
        std::string word;
        bool newShell;
        std::string expected;
    };
    const Row rows[] = {
        {"empty list gives the idle text", {}, word, false, "Vandrel Bastion"},
        {"one entry", {"Firewall"}, word, false, "Firewall: needs attention"},
        // 26 + 2 + 25 = 53 fits in 63; the third would make 81.
        {"old shell stops before the entry that does not fit", three, word, false,
         "AntiVirus: needs attention, Firewall: needs attention"},
        // "AntiVirus: needs attention, " (28) and "Seventeen Letters: needs attention, " (36) make 64:
        // the second entry does not fit although the tip would be 62 without its ", ".
        {"old shell counts the separator after each entry", {"AntiVirus", "Seventeen Letters"}, word, false,
         "AntiVirus: needs attention"},
        {"old shell entry that fits with its separator", {"AntiVirus", "Sixteen Letters!"}, word, false,
         "AntiVirus: needs attention, Sixteen Letters!: needs attention"},
        {"new shell joins with line breaks", three, word, true,
         "AntiVirus: needs attention\nFirewall: needs attention\nSample Tool: needs attention"},
        {"attention word cut to 49 characters", {"A"}, longWord, true, "A: " + std::string(49, 'w')},
        {"an entry longer than the limit leaves nothing", {std::string(70, 'n')}, word, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string tip = BuildTooltip(row.names, row.word, "Vandrel Bastion", row.newShell);
        EXPECT_EQ(row.expected, tip);
        EXPECT_LE(tip.size(), row.newShell ? vd::tray::kNewShellTipChars : vd::tray::kOldShellTipChars);
        if (!tip.empty()) {
            EXPECT_NE(',', tip.back());
        }
    }
}

TEST(TrayTooltip, IdleTextIsCutToTheShellLimit) {
    const std::string idle(200, 'x');
    EXPECT_EQ(63u, BuildTooltip({}, "w", idle, false).size());
    EXPECT_EQ(127u, BuildTooltip({}, "w", idle, true).size());
}

TEST(AttentionList, StatesAddRemoveAndIgnoreOthers) {
    std::vector<std::string> list;
    struct Step { const char* name; long state; bool changed; std::vector<std::string> after; };
    const Step steps[] = {
        {"Firewall", 2, true, {"Firewall"}},
        {"FIREWALL", 2, false, {"Firewall"}},  // names compare without case
        {"AntiVirus", 2, true, {"Firewall", "AntiVirus"}},
        {"AntiVirus", 3, false, {"Firewall", "AntiVirus"}},
        {"firewall", 1, true, {"AntiVirus"}},
        {"Unknown", 1, false, {"AntiVirus"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + " " + std::to_string(step.state));
        EXPECT_EQ(step.changed, vd::tray::ApplyIconState(&list, step.name, step.state));
        EXPECT_EQ(step.after, list);
    }
}

}  // namespace
