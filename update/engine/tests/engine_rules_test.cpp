// The engine's command word, the handling of results and the turn-taking
// between applications with updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/engine/engine_rules.h"
#include "update/update_rules.h"

namespace vd {
namespace {

TEST(EngineRules, CommandWordAfterTheProgramName) {
    struct Row { const char* line; EngineCommand expected; };
    const Row rows[] = {
        {"VdUpdate.exe /Schedule", EngineCommand::Schedule},
        {"VdUpdate.exe -schedule", EngineCommand::Schedule},
        {"VdUpdate.exe /SCHEDULE  ", EngineCommand::Schedule},
        {"\"C:\\Program Files\\VandrelNet\\VdUpdate.exe\" /Manual", EngineCommand::Manual},
        {"C:\\PROGRA~1\\A-B\\VDUPDATE.EXE /Manual", EngineCommand::Manual},  // "-" in the program's path
        {"\"C:\\x-y\\VdUpdate.exe\" -Uninstall", EngineCommand::Uninstall},
        {"C:\\A-B\\VDUPDATE.EXE", EngineCommand::None},
        {"VdUpdate.exe", EngineCommand::None},
        {"VdUpdate.exe   ", EngineCommand::None},
        {"VdUpdate.exe word", EngineCommand::None},
        {"VdUpdate.exe /ScheduleNow", EngineCommand::Unrecognised},
        {"VdUpdate.exe /Schedule extra", EngineCommand::Unrecognised},
        {"VdUpdate.exe /", EngineCommand::Unrecognised},
        {"VdUpdate.exe /Sched", EngineCommand::Unrecognised},
        {"\"C:\\unterminated /Manual", EngineCommand::None},
        {"", EngineCommand::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(ParseEngineCommand(row.line), row.expected);
    }
    EXPECT_EQ(ParseEngineCommand(nullptr), EngineCommand::None);
}

TEST(EngineRules, ResultsThatEndAPassOrTellTheUser) {
    for (uint32_t result = 1; result <= 10; ++result) {
        SCOPED_TRACE(result);
        EXPECT_EQ(IsFailureResult(result), result == 1 || result == 2 || result == 3 || result == 9);
        EXPECT_EQ(EndsPass(result), result == 1 || result == 2 || result == 3 || result == 10);
    }
}

TEST(EngineRules, OnlyUpdateChecksThatReachedTheServerCountAsContact) {
    struct Row { uint32_t result; bool manual, autoCheck; const char* name; bool expected; };
    const Row rows[] = {
        {UPDATE_FOUND, false, true, "VandrelNet AntiVirus", true},
        {NO_UPDATE, true, false, "VandrelNet AntiVirus", true},
        {NO_UPDATE, false, false, "VandrelNet AntiVirus", false},  // automatic checks off
        {UPDATE_ERROR, true, true, "VandrelNet AntiVirus", false},
        {NO_UPDATE, true, true, "AlertPing", false},
        {NO_UPDATE, true, true, "newsping", false},
        {NO_UPDATE, true, true, "SendData", false},
        {DATA_SENT, true, true, "SendData (c:\\app\\kdr.adf)", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " " << row.result);
        EXPECT_EQ(CountsAsContact(row.result, row.manual, row.autoCheck, row.name), row.expected);
    }
}

// The service presented after updates were found for `updates`, in queue
// order, the way the synchronous pass meets them.
std::string Presented(const std::string& lastEntry, const std::vector<std::string>& updates) {
    UpdateTurns<std::string> turns(lastEntry);
    for (const std::string& service : updates)
        if (turns.Found(service, service)) break;
    const std::string* chosen = turns.Chosen();
    return chosen ? *chosen : "<none>";
}

TEST(EngineRules, ApplicationsWithUpdatesTakeTurns) {
    struct Row { const char* lastEntry; std::vector<std::string> updates; const char* expected; };
    const Row rows[] = {
        {"B", {"A", "B", "C"}, "C"},  // the one after last time's
        {"B", {"A", "B"}, "A"},       // else the first other one
        {"B", {"B"}, "B"},            // else last time's again
        {"B", {"A", "C"}, "A"},       // others only: the first
        {"", {"A", "B", "C"}, "A"},   // nothing presented before: the first ends the pass
        {"B", {}, "<none>"},
        {"B", {"B", "A", "C"}, "A"},  // after last time's, the next one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "last " << row.lastEntry << ", " << row.updates.size() << " updates");
        EXPECT_EQ(Presented(row.lastEntry, row.updates), row.expected);
    }
}

TEST(EngineRules, PendingUpdateOtherThanTheHeldSameWins) {
    EXPECT_EQ(ChooseUpdate(false, false, true, true, false), UpdateChoice::Pending);
    EXPECT_EQ(ChooseUpdate(false, false, true, true, true), UpdateChoice::Same);
    EXPECT_EQ(ChooseUpdate(false, false, false, false, false), UpdateChoice::None);
}

TEST(EngineRules, DownloadNamesLoseOneLeadingBrand) {
    struct Row { const char* name; const char* shown; };
    const Row rows[] = {
        {"VandrelNet AntiVirus", "AntiVirus"},
        {"Vandrel Firewall", "Firewall"},
        {"VandrelNet Vandrel Privacy", "Vandrel Privacy"},  // one brand only
        {"VandrelNetwork Tools", "VandrelNetwork Tools"},    // a brand is a whole word
        {"Privacy by VandrelNet", "Privacy by VandrelNet"},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(WithoutBrand(row.name), row.shown) << row.name;
}

}  // namespace
}  // namespace vd
