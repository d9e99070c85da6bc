// The whole update check (VdCheck.exe, the way the ping thread runs its
// queue) against a server that misbehaves in each way the loopback server
// knows: no crash, the check ends within its deadline, an error is logged,
// nothing is taken as an update and no stored setting changes.
#include <gtest/gtest.h>

#include <map>

#include "support/testing/adf_files.h"
#include "loopback_server.h"
#include "support/testing/registered_ping_copy.h"
#include "support/testing/registry_fixture.h"
#include "support/settings.h"
#include "support/testing/testkit.h"

namespace {

using namespace vd::testing;

const char kCheckPath[] = "/apps/agent/en-us/agent4/chkupd.asp";
constexpr DWORD kDeadlineSeconds = 3;  // the lowest the engine accepts

// Every value of a registry tree but the result logs: path|name -> type and
// bytes. A check may add a default it reads; it must not change or lose one.
using Snapshot = std::map<std::string, std::string>;

void TakeSnapshot(HKEY root, const std::string& path, Snapshot* out) {
    vd::RegKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.receive()) != ERROR_SUCCESS) return;
    char name[16384];
    BYTE data[65536];
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof(name), dataSize = sizeof(data), type = 0;
        if (RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        (*out)[path + "|" + name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof(name);
        if (RegEnumKeyExA(key.get(), i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (_stricmp(name, "ResultLog") != 0) TakeSnapshot(root, path + "\\" + name, out);
    }
}

Snapshot SuiteSettings() {
    Snapshot snapshot;
    TakeSnapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet", &snapshot);
    return snapshot;
}

class HostileServerTest : public SuiteRegistryTest {
protected:
    void SetUp() override {
        SuiteRegistryTest::SetUp();
        ASSERT_NE(ServerPort(), 0u) << "the update_server fixture is not running";
        ASSERT_TRUE(ping_.registered());
        suite_ = folder_.Write("vdbastn.adf", "<application name=\"VandrelNet Agent\"><update "
                                              "clsid=\"{A30C94ED-ED1D-4cd9-931B-032481FED884}\"/></application>");
    }
    void TearDown() override {
        WriteScenario("{}");
        SuiteRegistryTest::TearDown();
    }
    static void WriteUpdate(const char* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(0, vd::WriteAgentProtected("Update", name, type, data, size));
    }

    RegisteredPingCopy ping_{"vd-hostile-ping"};
    vd::adf::testing::ScratchFolder folder_{"vd-hostile-server"};
    std::string suite_;
};

TEST_F(HostileServerTest, MisbehavingServerNeverCrashesHangsOrUpdates) {
    const char* const modes[] = {"random", "truncated", "huge",  "nolf",   "http500",
                                 "reset",  "longline",  "slow",  "endless"};
    const std::string url = ServerUrl(kCheckPath);
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        DeleteSuiteTree();
        WriteScenario(std::string("{\"hostile\": {\"") + kCheckPath + "\": \"" + mode + "\"}}");
        ClearRequests();
        WriteUpdate("UpdatePingUrl", REG_SZ, url.c_str(), DWORD(url.size() + 1));
        const DWORD one = 1;
        WriteUpdate("AssumeConnected", REG_DWORD, &one, sizeof(one));
        WriteUpdate("RequestDeadline", REG_DWORD, &kDeadlineSeconds, sizeof(kDeadlineSeconds));
        const Snapshot before = SuiteSettings();

        const DWORD started = GetTickCount();
        DWORD exitCode = 1;
        ASSERT_TRUE(RunProcess("\"" + BinDir() + "\\VdCheck.exe\" --manual \"" + suite_ + "\"", 60000, &exitCode))
            << "the check did not end";
        const DWORD elapsed = GetTickCount() - started;

        EXPECT_EQ(exitCode, 0u) << "every handler ran to its result";
        // The program's own start and the update object take a few seconds under Wine.
        EXPECT_LT(elapsed, kDeadlineSeconds * 1000 + 10000);
        EXPECT_EQ(RequestLines().size(), 1u) << "one check reached the server";
        EXPECT_FALSE(ResultLogContains("Update\\ResultLog", "Update found")) << "an answer was taken as an update";
        EXPECT_TRUE(ResultLogContains("Update\\ResultLog", "ERROR!")) << "nothing logged";
        const Snapshot after = SuiteSettings();
        for (const auto& [name, value] : before) {
            const auto found = after.find(name);
            EXPECT_TRUE(found != after.end() && found->second == value) << name << " changed or lost";
        }
    }
}

}  // namespace
