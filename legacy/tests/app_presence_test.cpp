// DHGetAppVersion of vdback.dll on a machine populated with fixtures:
// registry values, class registrations, and program files that carry real
// version resources (the security index's fixture modules).
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/vdback.h"
#include "secindex/tests/fixture_machine.h"
#include "support/owners.h"
#include "support/testing/testkit.h"

namespace vd::legacy {
namespace {

using secindex::testing::FixtureFile;
using secindex::testing::FixtureMachine;
using secindex::testing::FixtureValue;

const char kAntivirus[] = "{692E988D-1057-4c57-8078-26CF7AE54263}";
const char kFirewall[] = "{06B8EBA6-9D9E-4cea-9301-AF7D3363E1FD}";
const char kFirewallOther[] = "{C3E5EA7D-6CC4-4344-84EF-2BA9B63F3519}";
const char kPrivacy[] = "{13DB6EFF-AF1B-483e-8F7B-F1978AD6D4E1}";
const char kAntiSpam[] = "{FC3A92E5-E051-42ea-BBDA-F8F38D074FF8}";
const char* const kClasses[] = {kAntivirus, kFirewall, kFirewallOther, kPrivacy, kAntiSpam};

const char kFirewallKey[] = "Software\\VandrelNet\\Palisade";
const char kPrivacyKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{983DD781-10DA-4C25-8706-9E152DFCEF90}";
const char kAntiSpamKey[] = "SOFTWARE\\VandrelNet\\Mailbane";

struct ClassRegistration {
    const char* clsid;
    const char* server;  // may start with the fixture's "%TMP%"
    DWORD type;
};

void UnregisterClasses() {
    for (const char* clsid : kClasses) SHDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + clsid).c_str());
}

class AppPresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterClasses();
        vdback_.reset(LoadLibraryA((vd::testing::SuiteDir() + "\\" + kLegacyLibraryName).c_str()));
        ASSERT_TRUE(vdback_);
        probe_ = reinterpret_cast<DHGetAppVersionFn>(
            reinterpret_cast<void*>(GetProcAddress(vdback_.get(), kGetAppVersionExport)));
        ASSERT_NE(nullptr, probe_);
    }
    void TearDown() override { UnregisterClasses(); }

    void Register(const FixtureMachine& machine, const std::vector<ClassRegistration>& classes) {
        for (const ClassRegistration& entry : classes) {
            const std::string key = std::string("CLSID\\") + entry.clsid + "\\InprocServer32";
            std::string server = entry.server;
            if (entry.type == REG_SZ) {
                const bool quoted = server[0] == '"';
                server = machine.Expand(quoted ? server.substr(1, server.size() - 2).c_str() : entry.server);
                if (quoted) server = "\"" + server + "\"";
            }
            ASSERT_EQ(ERROR_SUCCESS, SHSetValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, entry.type, server.c_str(),
                                                 static_cast<DWORD>(server.size() + 1)));
        }
    }

    Library vdback_;
    DHGetAppVersionFn probe_ = nullptr;
};

struct Row {
    const char* what;
    unsigned kind;
    std::vector<FixtureValue> values;
    std::vector<FixtureFile> files;
    std::vector<ClassRegistration> classes;
    int expected;
};

TEST_F(AppPresenceTest, EachApplicationIsFoundWhereItsInstallersPutIt) {
    // A folder that fits its value but not the program's path beside it.
    const size_t scratchLength = FixtureMachine().Expand("%TMP%").size();
    const std::string longFolder = "%TMP%\\" + std::string(250 - scratchLength, 'p');
    const Row rows[] = {
        {"kind 0", 0, {}, {}, {}, 0},
        {"kind 5", 5, {}, {}, {{kAntivirus, "%TMP%\\av.dll", REG_SZ}}, 0},
        {"antivirus server", 1, {}, {{"%TMP%\\av.dll", nullptr, 0}}, {{kAntivirus, "%TMP%\\av.dll", REG_SZ}}, 1},
        {"antivirus server gone", 1, {}, {}, {{kAntivirus, "%TMP%\\av.dll", REG_SZ}}, 0},
        {"antivirus server is a folder", 1, {}, {{"%TMP%\\av.dll\\x", nullptr, 0}},
         {{kAntivirus, "%TMP%\\av.dll", REG_SZ}}, 0},
        {"quoted server path", 1, {}, {{"%TMP%\\av.dll", nullptr, 0}}, {{kAntivirus, "\"%TMP%\\av.dll\"", REG_SZ}}, 1},
        {"expandable server path", 1, {}, {{"%WIN%\\vdlegacy\\av.dll", nullptr, 0}},
         {{kAntivirus, "%SystemRoot%\\vdlegacy\\av.dll", REG_EXPAND_SZ}}, 1},
        {"firewall first class", 2, {}, {{"%TMP%\\fw.dll", nullptr, 0}}, {{kFirewall, "%TMP%\\fw.dll", REG_SZ}}, 1},
        {"firewall second class", 2, {}, {{"%TMP%\\fw.dll", nullptr, 0}},
         {{kFirewallOther, "%TMP%\\fw.dll", REG_SZ}}, 1},
        {"old firewall service 3.1", 2, {{kFirewallKey, "Install Dir", "%TMP%\\Palisade"}},
         {{"%TMP%\\Palisade\\TWLService.exe", "3.1.0.0", 0}}, {}, 1},
        {"current firewall service 4.0", 2, {{kFirewallKey, "Install Dir", "%TMP%\\Palisade"}},
         {{"%TMP%\\Palisade\\TWLService.exe", "4.0.0.0", 0}}, {}, 0},
        {"firewall service without version", 2, {{kFirewallKey, "Install Dir", "%TMP%\\Palisade\\"}},
         {{"%TMP%\\Palisade\\TWLService.exe", nullptr, 0}}, {}, 1},
        {"firewall folder without service", 2, {{kFirewallKey, "Install Dir", "%TMP%\\Palisade"}}, {}, {}, 0},
        {"firewall folder too long to join", 2, {{kFirewallKey, "Install Dir", longFolder.c_str()}}, {}, {}, 0},
        {"privacy 6.0", 3, {{kPrivacyKey, "InstallLocation", "%TMP%\\Bulwark\\"}},
         {{"%TMP%\\Bulwark\\BULWARK.EXE", "6.0.0.0", 0}}, {}, 1},
        {"privacy 5.9", 3, {{kPrivacyKey, "InstallLocation", "%TMP%\\Bulwark"}},
         {{"%TMP%\\Bulwark\\BULWARK.EXE", "5.9.0.0", 0}}, {}, 0},
        {"privacy 5.9 with its class", 3, {{kPrivacyKey, "InstallLocation", "%TMP%\\Bulwark"}},
         {{"%TMP%\\Bulwark\\BULWARK.EXE", "5.9.0.0", 0}, {"%TMP%\\pv.dll", nullptr, 0}},
         {{kPrivacy, "%TMP%\\pv.dll", REG_SZ}}, 1},
        {"anti-spam class", 4, {}, {{"%TMP%\\as.dll", nullptr, 0}}, {{kAntiSpam, "%TMP%\\as.dll", REG_SZ}}, 1},
        {"anti-spam install folder", 4, {{kAntiSpamKey, "Install Dir", "%TMP%\\Mailbane"}},
         {{"%TMP%\\Mailbane\\Mailbane.exe", nullptr, 0}}, {}, 1},
        {"anti-spam in the default folder", 4, {}, {{"%PF%\\VandrelNet\\Mailbane\\Mailbane.exe", nullptr, 0}}, {}, 1},
        {"no anti-spam", 4, {}, {}, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureMachine machine;
        machine.Values(row.values);
        machine.Files(row.files);
        Register(machine, row.classes);
        EXPECT_EQ(row.expected, probe_(row.kind));
        UnregisterClasses();
    }
}

}  // namespace
}  // namespace vd::legacy
