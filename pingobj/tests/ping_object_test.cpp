// Vdaping.dll registered by regsvr32 and used through COM, as the update
// engine does.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/testing/registered_ping_copy.h"
#include "support/testing/registry_fixture.h"
#include "support/settings.h"
#include "vdupdate.h"
#include "interfaces/suite_classes.h"

namespace {

using namespace vd::testing;

// Key under HKEY_CLASSES_ROOT that holds the class registration; the tests read it and its
// subkeys.
const std::string kClsidKey = std::string("CLSID\\") + vd::kPingClassText;
const CLSID kPingClsid = vd::kPingClassId;

// Quotes the path. The result is true only if RunProcess succeeds and regsvr32 exits with 0;
// exitCode starts at 1, so a run that never sets it counts as failure.
bool RunRegsvr32(const char* flags, const std::string& path) {
    DWORD exitCode = 1;
    return RunProcess("regsvr32 " + std::string(flags) + " \"" + path + "\"", 30000, &exitCode) && exitCode == 0;
}

// Reads a string from HKEY_CLASSES_ROOT: a named value through an opened key, or the default value
// through RegQueryValueA. Any failure returns the text "<missing>", which the tests compare
// against to prove a key is gone.
std::string ClassesValue(const std::string& key, const char* value) {
    char data[MAX_PATH] = "";
    // RegQueryValueA takes its size as a LONG and RegQueryValueExA as a DWORD, hence the two
    // sizes.
    LONG size = sizeof(data);
    if (value) {
        DWORD dwSize = sizeof(data);
        vd::RegKey k;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, k.receive()) != 0) return "<missing>";
        if (RegQueryValueExA(k.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &dwSize) != 0) return "<missing>";
        return data;
    }
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), data, &size) != 0) return "<missing>";
    return data;
}

std::string Narrow(const wchar_t* text) {
    char buffer[4096] = "";
    // Converts through the ANSI code page into at most 4096 bytes, terminator included; a failed
    // conversion leaves the empty string.
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

class PingObjectTest : public SuiteRegistryTest {
protected:
    void SetUp() override {
        SuiteRegistryTest::SetUp();
        // Each test gets its own registered copy of the DLL. The assertion stops the test before
        // any check runs against a copy that is not registered.
        ping_.reset(new RegisteredPingCopy("vd-ping-object"));
        ASSERT_TRUE(ping_->registered());
    }
    void TearDown() override {
        // Released in reverse order of SetUp, before the registry fixture is torn down.
        ping_.reset();
        SuiteRegistryTest::TearDown();
    }
    std::unique_ptr<RegisteredPingCopy> ping_;
    // GetUpdateInfo through CoCreateInstance: the URL and the data.
    void Ask(std::string* url, std::string* data) {
        vd::ComApartment apartment;
        vd::ComPtr<IVdUpdateItf> ping;
        ASSERT_EQ(CoCreateInstance(kPingClsid, nullptr, CLSCTX_ALL, IID_IVdUpdateItf, ping.receiveVoid()), S_OK);
        wchar_t* wideUrl = nullptr;
        wchar_t* wideData = nullptr;
        ASSERT_EQ(ping->GetUpdateInfo(&wideUrl, &wideData), S_OK);
        *url = Narrow(wideUrl);
        *data = Narrow(wideData);
        // Both strings are allocated by the object and are freed with CoTaskMemFree once they have
        // been narrowed.
        CoTaskMemFree(wideUrl);
        CoTaskMemFree(wideData);
        // wideData still holds the freed pointer here, so this check passes only if the object
        // writes null to the data output when the URL output is null.
        EXPECT_EQ(ping->GetUpdateInfo(nullptr, &wideData), E_POINTER);
        EXPECT_EQ(wideData, nullptr);
    }
};

TEST_F(PingObjectTest, RegistersItsRowsAndRemovesThem) {
    struct Row { std::string key; const char* value; std::string expected; };
    const Row rows[] = {
        {"VandrelNet.Agent.PingObj", nullptr, "VandrelNet Agent Ping Info Object"},
        {"VandrelNet.Agent.PingObj\\CLSID", nullptr, vd::kPingClassText},
        {"VandrelNet.Agent.PingObj\\CurVer", nullptr, "VandrelNet.Agent.PingObj"},
        {kClsidKey, nullptr, "VandrelNet Agent Ping Info Object"},
        {std::string(kClsidKey) + "\\InprocServer32", nullptr, ping_->path()},
        {std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {std::string(kClsidKey) + "\\ProgID", nullptr, "VandrelNet.Agent.PingObj"},
        {std::string(kClsidKey) + "\\VersionIndependentProgID", nullptr, "VandrelNet.Agent.PingObj"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(ClassesValue(row.key, row.value), row.expected);
    }
    // /s suppresses regsvr32's message box and /u unregisters; afterwards both rooted keys must
    // read as missing.
    ASSERT_TRUE(RunRegsvr32("/s /u", ping_->path()));
    EXPECT_EQ(ClassesValue(kClsidKey, nullptr), "<missing>");
    EXPECT_EQ(ClassesValue("VandrelNet.Agent.PingObj", nullptr), "<missing>");
}

TEST_F(PingObjectTest, SendsComponentVersionsBuildAndAClosingEmptyLine) {
    const char info[] = "Suite 4.2 Build 0815, 2026-12-01";
    vd::WriteAgentProtected("", "VersionInfo", REG_SZ, info, sizeof(info));
    // Files without a class are looked up beside the DLL: one with a version
    // resource (a copy of the DLL itself), one without.
    CopyFileA(ping_->path().c_str(), (ping_->folder().path() + "\\vddash.exe").c_str(), FALSE);
    ping_->folder().Write("vdupdate.exe", "no version resource here");
    std::string url, data;
    Ask(&url, &data);
    EXPECT_EQ(url, "http://" VD_UPDATE_SERVICE_HOST "/apps/agent/en-us/agent4/chkupd.asp");
    // Components with a class of their own follow that class's registration
    // in the prefix: a version or nothing.
    struct Row { const char* file; const char* version; };  // null: any version or none
    const Row rows[] = {
        {"vdagent.exe", nullptr},  {"vdaping.dll", "4,2,0,17"}, {"vghtml.exe", nullptr},   {"vdupdate.exe", ""},
        {"vddash.exe", "4,2,0,17"}, {"bnres.dll", ""},          {"VdScIndx.dll", nullptr}, {"vduilib.dll", ""},
        {"bnui.dll", ""},          {"dunzip32.dll", nullptr},   {"vdupdmgr.exe", nullptr}, {"vdupdui.exe", ""},
        {"vdinfo.exe", nullptr},   {"vdinsctl.dll", nullptr},   {"vdappins.exe", nullptr}, {"vdbwmgr.dll", nullptr},
    };
    size_t at = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // Walks the data one newline-terminated line at a time. Every row must have a line that
        // starts with its file name and "=", in this order.
        const size_t end = data.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = data.substr(at, end - at);
        const std::string prefix = std::string(row.file) + "=";
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        const std::string version = line.substr(prefix.size());
        if (row.version) {
            EXPECT_EQ(version, row.version);
        } else if (!version.empty()) {
            unsigned a, b, c, d;
            char extra;
            // The %c makes trailing text count: "4,2,0,17" converts 4 items, while "4,2,0,17b"
            // converts 5 and fails.
            EXPECT_EQ(sscanf(version.c_str(), "%u,%u,%u,%u%c", &a, &b, &c, &d, &extra), 4) << version;
        }
        at = end + 1;
    }
    // The 16 file lines must be followed by exactly the build line and a closing empty line.
    EXPECT_EQ(data.substr(at), "Build 0815\n\n");
}

TEST_F(PingObjectTest, UrlFromSettingsAndNoBuildLineWithoutAComma) {
    const char url[] = "http://127.0.0.1:9/check.asp";
    vd::WriteAgentProtected("Update", "UpdatePingUrl", REG_SZ, url, sizeof(url));
    const char info[] = "Suite 4.2 Build 0815";
    vd::WriteAgentProtected("", "VersionInfo", REG_SZ, info, sizeof(info));
    std::string sentUrl, data;
    Ask(&sentUrl, &data);
    EXPECT_EQ(sentUrl, url);
    // Without a comma in VersionInfo no "Build" line is sent. The data then ends with the last
    // file line, an empty vdbwmgr.dll version, and the closing empty line; 14 is the length of
    // "vdbwmgr.dll=\n\n".
    EXPECT_EQ(data.find("Build"), std::string::npos);
    EXPECT_EQ(data.substr(data.size() - 14), "vdbwmgr.dll=\n\n");
}

TEST_F(PingObjectTest, AnyClassIdGetsTheClassFactory) {
    vd::Library dll(LoadLibraryA(ping_->path().c_str()));
    ASSERT_TRUE(dll);
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // The exported address goes through void* to become the typed function pointer.
    auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(dll.get(), "DllGetClassObject")));
    ASSERT_NE(getClassObject, nullptr);
    const CLSID other = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    vd::ComPtr<IClassFactory> factory;
    // An unrelated class id still yields the factory.
    ASSERT_EQ(getClassObject(other, IID_IClassFactory, factory.receiveVoid()), S_OK);
    vd::ComPtr<IUnknown> object;
    // Passing the factory itself as the outer unknown makes a non-null aggregation request, which
    // must be refused.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.get()), IID_IUnknown, object.receiveVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, object.receiveVoid()), E_NOINTERFACE);
    vd::ComPtr<IDispatch> none;
    // The export rejects an IDispatch request even for the registered class id.
    EXPECT_EQ(getClassObject(kPingClsid, IID_IDispatch, none.receiveVoid()), E_NOINTERFACE);
}

}  // namespace
