// The queue with definition files parsed by the real XML class.
#include <gtest/gtest.h>

#include "support/testing/adf_files.h"
#include "support/testing/registry_fixture.h"
#include "support/settings.h"
#include "update_queue.h"
#include "interfaces/suite_classes.h"

namespace {

using namespace vd::testing;

const std::string kBothHandlers = std::string("<application name=\"VandrelNet Firewall\">") +
                                  "<update clsid=\"" + vd::kPingClassText + "\"/>" +
                                  "<senddata clsid=\"{11111111-2222-3333-4444-555555555555}\"/>" +
                                  "</application>";

class UpdateQueueTest : public SuiteRegistryTest {
protected:
    vd::ComApartment apartment_;
    vd::adf::testing::ScratchFolder folder_{"vd-update-queue"};
    vd::Config config_;
    vd::UpdateQueue queue_{config_};
};

TEST_F(UpdateQueueTest, PriorityFilterAddsOnlyMatchingTypes) {
    const std::string path = folder_.Write("App\\twl.adf", kBothHandlers);
    EXPECT_EQ(queue_.AddItemWithPriority(path.c_str(), vd::ASYNCHRONOUS), 0);
    EXPECT_EQ(queue_.Count(vd::ASYNCHRONOUS), 1);
    EXPECT_EQ(queue_.Count(vd::SYNCHRONOUS), 0);
    int notAdding = 0, adding = 0;
    for (const std::string& line : ResultLogLines("Update\\ResultLog")) {
        notAdding += line.find("CHandler::CreateHandlersWithPriority: NOT Adding update handler of ") == 0 &&
                     line.find("twl.adf to the list because the desired priority does not match") != std::string::npos;
        adding += line.find("CHandler::CreateHandlersWithPriority: Adding senddata handler of ") == 0;
    }
    EXPECT_EQ(notAdding, 1);
    EXPECT_EQ(adding, 1);
    // The other priority later adds the rest, and not the senddata handler again.
    EXPECT_EQ(queue_.AddItemWithPriority(path.c_str(), vd::SYNCHRONOUS), 1);
    EXPECT_EQ(queue_.AddItemWithPriority(path.c_str(), vd::ASYNCHRONOUS), -1);
}

TEST_F(UpdateQueueTest, DuplicatesAndBuiltInsAreAddedOnce) {
    const std::string path = folder_.Write("App\\twl.adf", kBothHandlers);
    struct Row { std::string source; int expected; };
    const Row rows[] = {
        {path, 1},             // two handlers: index of the last
        {path, -1},            // the same file again
        {"alertping", 2},      // built-in tag, any case
        {"ALERTPING", -1},
        {"NewsPing", 3},
        {"Unknown", -1},
        {folder_.path() + "\\App\\missing.adf", -1},
    };
    for (const Row& row : rows) EXPECT_EQ(queue_.AddItem(row.source.c_str()), row.expected) << row.source;
    EXPECT_EQ(queue_.Count(vd::SYNCHRONOUS), 3);
    EXPECT_EQ(queue_.Count(vd::ASYNCHRONOUS), 1);
    queue_.Clear();
    EXPECT_EQ(queue_.Count(vd::SYNCHRONOUS), 0);
}

TEST_F(UpdateQueueTest, ProcessNextRunsTheFirstOfItsPriority) {
    DWORD notConnected = 0;
    vd::WriteAgentProtected("Update", "AssumeConnected", REG_DWORD, &notConnected, sizeof(notConnected));
    const std::string path = folder_.Write("App\\twl.adf", kBothHandlers);
    char name[1024];
    EXPECT_EQ(queue_.ProcessNext(vd::SYNCHRONOUS, name, sizeof(name)), DWORD(vd::UPDATE_ERROR)) << "empty queue";
    ASSERT_EQ(queue_.AddItem("AlertPing"), 0);
    ASSERT_EQ(queue_.AddItem(path.c_str()), 2);
    EXPECT_EQ(queue_.ProcessNext(vd::ASYNCHRONOUS, name, sizeof(name)), DWORD(vd::NO_INTERNET_CONN));
    EXPECT_NE(std::string(name).find("twl.adf"), std::string::npos) << name;
    EXPECT_EQ(queue_.ProcessNext(vd::ASYNCHRONOUS, name, sizeof(name)), DWORD(vd::UPDATE_ERROR)) << "none left";
    EXPECT_EQ(queue_.ProcessNext(vd::SYNCHRONOUS, name, sizeof(name)), DWORD(vd::NO_INTERNET_CONN)) << "the alert check";
    EXPECT_STREQ(name, "AlertPing");
    // Automatic checking off and not manual: the update handler does not check.
    EXPECT_EQ(queue_.ProcessNext(vd::SYNCHRONOUS, name, sizeof(name)), DWORD(vd::UPDATE_AUTOCHECK_DISABLED));
    EXPECT_STREQ(name, "VandrelNet Firewall");
}

TEST_F(UpdateQueueTest, HandlersWithoutAClassAreNotAdded) {
    const std::string path = folder_.Write(
        "App\\jyn.adf",
        "<application name=\"P\"><update clsid=\"{00000000-0000-0000-0000-000000000000}\"/>"
        "<senddata clsid=\"not a class\"/></application>");
    EXPECT_EQ(queue_.AddItemWithPriority(path.c_str(), vd::SYNCHRONOUS), -1);
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog", "CHandler::CreateHandlersWithPriority: Failed to add update handler of "));
    EXPECT_EQ(queue_.AddItem(path.c_str()), -1);
}

}  // namespace
