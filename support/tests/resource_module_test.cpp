#include "support/resource_module.h"

#include <shlwapi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/owners.h"
#include "support/testing/registry_fixture.h"

namespace {

TEST(ResourceModule, FormatsMessagesWithInserts) {
    vd::ResourceModule module;
    ASSERT_EQ(1, module.LoadNextToProgram(nullptr, true));
    ASSERT_NE(nullptr, module.module());
    char text[512];
    EXPECT_GT(module.FormatModuleMessage(1, text, sizeof(text), nullptr), 0u);
    EXPECT_STREQ(text, "Vandrel Bastion");

    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>("Test Product")};
    ASSERT_GT(module.FormatModuleMessage(63, text, sizeof(text), inserts), 0u);
    EXPECT_NE(std::string(text).find("Test Product"), std::string::npos) << text;
    EXPECT_EQ(std::string(text).find("%1"), std::string::npos);

    strcpy(text, "stale");
    EXPECT_EQ(0u, module.FormatModuleMessage(59999, text, sizeof(text), nullptr));
    EXPECT_STREQ(text, "");
}

TEST(ResourceModule, ProbeLoadKeepsNothingButLookupsStillWork) {
    vd::ResourceModule module;
    ASSERT_EQ(1, module.LoadNextToProgram("BnRes.dll", false));
    EXPECT_EQ(nullptr, module.module());
    EXPECT_EQ(nullptr, GetModuleHandleA("BnRes.dll"));
    char text[128];
    EXPECT_GT(module.FormatModuleMessage(1009, text, sizeof(text), nullptr), 0u);
    HANDLE icon = module.LoadModuleImage(102, IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(nullptr, icon);
    DestroyIcon(static_cast<HICON>(icon));
    EXPECT_EQ(nullptr, GetModuleHandleA("BnRes.dll"));
}

TEST(ResourceModule, MissingModuleRemembersTheError) {
    vd::ResourceModule module;
    EXPECT_EQ(0, module.LoadNextToProgram("NoSuchRes.dll", true));
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), module.lastError());
    char text[16] = "stale";
    EXPECT_EQ(0u, module.FormatModuleMessage(1, text, sizeof(text), nullptr));
    EXPECT_STREQ(text, "");
}

class ClassServer : public ::testing::Test {
protected:
    static constexpr char kClass[] = "{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}";
    void TearDown() override {
        SHDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}");
    }
};

TEST_F(ClassServer, FindsLocalServerWithOrWithoutBraces) {
    const char server[] = "C:\\Suite\\App.exe";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT,
        "CLSID\\{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}\\LocalServer32", REG_SZ, server, sizeof(server)));
    char out[MAX_PATH];
    EXPECT_NE(0, vd::ServerPathOfClass(kClass, out, sizeof(out)));
    EXPECT_STREQ(out, server);
    EXPECT_NE(0, vd::ServerPathOfClass("0D1E2F30-4152-6374-8596-A7B8C9DAEBFC", out, sizeof(out)));
    EXPECT_STREQ(out, server);
    EXPECT_EQ(0, vd::ServerPathOfClass("", out, sizeof(out)));
    EXPECT_EQ(0, vd::ServerPathOfClass("{00000000-0000-0000-0000-00000000ABCD}", out, sizeof(out)));
    EXPECT_STREQ(out, "");
}

TEST_F(ClassServer, AgentLookupFallsThroughAnInprocKeyWithoutAServer) {
    const std::string key = std::string("CLSID\\") + kClass;
    struct Row {
        const char* what;
        bool inprocKey;           // the key exists ...
        const char* inprocValue;  // ... with this default value (null: none)
        const char* localValue;
        std::string expected;
    };
    char windows[MAX_PATH];
    GetEnvironmentVariableA("SystemRoot", windows, sizeof(windows));
    const Row rows[] = {
        {"in-process key without a default value", true, nullptr, "C:\\Suite\\App.exe", "C:\\Suite\\App.exe"},
        {"in-process key with an empty value", true, "", "C:\\Suite\\App.exe", "C:\\Suite\\App.exe"},
        {"in-process server wins", true, "C:\\Suite\\App.dll", "C:\\Suite\\App.exe", "C:\\Suite\\App.dll"},
        {"environment references expanded", false, nullptr, "%SystemRoot%\\App.exe",
         std::string(windows) + "\\App.exe"},
        {"neither kind names a server", true, nullptr, nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SHDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
        if (row.inprocKey) {
            vd::RegKey inproc;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), inproc.receive()));
            if (row.inprocValue)
                RegSetValueExA(inproc.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(row.inprocValue),
                               DWORD(strlen(row.inprocValue) + 1));
        }
        if (row.localValue) {
            ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, (key + "\\LocalServer32").c_str(), REG_SZ,
                                                  row.localValue, DWORD(strlen(row.localValue))));
        }
        EXPECT_EQ(vd::RegisteredServerFile(kClass), row.expected);
    }
}

}  // namespace
