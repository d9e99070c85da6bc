// The security index as a page script sees it: created by ProgID after
// registration, every method called through IDispatch by name.
#include <gtest/gtest.h>
#include <objsafe.h>
#include <ole2.h>
#include <shlwapi.h>

#include <string>

#include "dispatch_call.h"
#include "fixture_machine.h"
#include "support/owners.h"
#include "site_lock.h"
#include "support/testing/testkit.h"
#include "vdscindx.h"

namespace vd::secindex {
namespace {

using testing::CallByName;
using testing::FixtureMachine;
using testing::ScriptCall;

class ScriptAccess : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DWORD exitCode = 1;
        const std::string command = "regsvr32 /s \"" + vd::testing::BinDir() + "\\VdScIndx.dll\"";
        ASSERT_TRUE(vd::testing::RunProcess(command, 30000, &exitCode));
        ASSERT_EQ(0u, exitCode);
    }
    void SetUp() override { testing::RegisterAgentClassHere(); }
    void TearDown() override {
        object.reset();
        testing::UnregisterAgentClass();
    }

    // Creates the object by ProgID and lets it answer, as the suite's own containers do.
    void Create(bool unlock = true) {
        CLSID clsid;
        ASSERT_EQ(S_OK, CLSIDFromProgID(L"VdScIndx.VdSecurityIndex.1", &clsid));
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.receiveVoid()));
        if (!unlock) return;
        ComPtr<IOleObject> ole;
        ASSERT_EQ(S_OK, object.As(IID_IOleObject, &ole));
        EXPECT_EQ(S_OK, ole->SetHostNames(L"Container", kContainerAccessKey));
    }
    LONG Index(const wchar_t* appId, LONG* score) {
        ScriptCall call;
        CallByName(object.get(), L"GetAppSecurityIndex", appId, true, &call);
        EXPECT_EQ(S_OK, call.hr);
        *score = call.output.vt == VT_I4 ? call.output.lVal : -1;
        return call.code();
    }

    ComApartment apartment;
    ComPtr<IDispatch> object;
};

// Suite antivirus behind and signatures 20 days old (reason 0 only); ZoneAlarm
// one minor version behind (reason 5); two up-to-date privacy products.
void PopulateMachine(FixtureMachine& machine) {
    machine.Values({{"Software\\Zone Labs\\ZoneAlarm", "InstallDirectory", "%TMP%\\ZA"},
                    {"Software\\Vandrel\\Vandrel Internet Security\\CurrentVersion\\Setup", "Location", "%TMP%\\VIS"},
                    {"Software\\Vandrel\\Bulwark\\CurrentVersion\\Setup", "Location", "%TMP%\\VIB"}});
    machine.Files({{"%WIN%\\vdbin\\av\\rt\\vgavrtcl.exe", "4.0.0.0", 10},
                   {"%WIN%\\vdbin\\av\\rt\\TXSIG.DAT", nullptr, 20},
                   {"%TMP%\\ZA\\ZONEALARM.EXE", "3.1.0.0", 10},
                   {"%TMP%\\VIS\\BULWARK.EXE", "6.0.0.0", 10},
                   {"%TMP%\\VIB\\BULWARK.EXE", "6.0.0.0", 10}});
    machine.LatestVersions(
        "[0]\r\nProductVersion=4.1\r\n[40001]\r\nProductVersion=3.5.0.0\r\n"
        "[10102]\r\nProductVersion=6.0\r\n[10002]\r\nProductVersion=6.0\r\n[3]\r\nProductVersion=1.0\r\n");
}

TEST_F(ScriptAccess, IndexesByNameWithBoundsAndCodes) {
    FixtureMachine machine;
    PopulateMachine(machine);
    Create();
    LONG lower = -1, upper = -1;
    EXPECT_EQ(0, Index(L"twl", &lower));
    EXPECT_EQ(0, Index(L"TWL", &upper));
    EXPECT_EQ(70, lower);
    EXPECT_EQ(lower, upper);
    LONG score = -1;
    EXPECT_EQ(1000, Index(L"ABC", &score));
    EXPECT_EQ(0, score);
    EXPECT_EQ(1000, Index(L"", &score));

    ScriptCall overall;
    CallByName(object.get(), L"GetOverallSecurityIndex", nullptr, true, &overall);
    ASSERT_EQ(S_OK, overall.hr);
    EXPECT_EQ(0, overall.code());
    // antivirus 28 + 30, firewall 70, privacy 100, anti-spam 0
    EXPECT_EQ(LONG(0.48 * 58 + 0.27 * 70 + 0.10 * 100), overall.output.lVal);

    // Descriptions: bounds (3, n), text t of item i at (t, i).
    ScriptCall twl;
    CallByName(object.get(), L"GetAppSecurityIndexDesc", L"twl", true, &twl);
    ASSERT_EQ(0, twl.code());
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, twl.output.vt);
    SAFEARRAY* descriptions = twl.output.parray;
    ASSERT_EQ(2u, SafeArrayGetDim(descriptions));
    LONG bound = 0;
    SafeArrayGetUBound(descriptions, 1, &bound);
    EXPECT_EQ(2, bound);
    SafeArrayGetUBound(descriptions, 2, &bound);
    EXPECT_EQ(0, bound);
    LONG at[2] = {1, 0};
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(S_OK, SafeArrayGetElement(descriptions, at, &text));
    ASSERT_EQ(VT_BSTR, text.vt);
    EXPECT_STREQ(L"You have Zone Labs ZoneAlarm version 3.1; version 3.5 is available.", text.bstrVal);
    VariantClear(&text);

    ScriptCall all;
    CallByName(object.get(), L"GetOverallSecurityIndexDesc", nullptr, true, &all);
    ASSERT_EQ(0, all.code());
    SafeArrayGetUBound(all.output.parray, 2, &bound);
    EXPECT_EQ(3, bound);  // kdr 0, twl 5, jyn 1, gxe 2

    ScriptCall unknown;
    CallByName(object.get(), L"GetAppSecurityIndexDesc", L"zpt", true, &unknown);
    EXPECT_EQ(1001, unknown.code());
    EXPECT_EQ(VT_EMPTY, unknown.output.vt);

    // Product information: bounds (n, 6).
    ScriptCall products;
    CallByName(object.get(), L"GetProductInfo", L"kdr", true, &products);
    ASSERT_EQ(0, products.code());
    SAFEARRAY* table = products.output.parray;
    SafeArrayGetUBound(table, 1, &bound);
    EXPECT_EQ(0, bound);
    SafeArrayGetUBound(table, 2, &bound);
    EXPECT_EQ(5, bound);
    struct Cell { LONG column; VARTYPE type; const wchar_t* text; LONG number; };
    const Cell cells[] = {
        {VDSECIDX_PRODID, VT_I4, nullptr, 0},
        {VDSECIDX_LOCALVERSION, VT_BSTR, L"4.0.0.0", 0},
        {VDSECIDX_LATESTVERSION, VT_BSTR, L"4.1.0.0", 0},
        {VDSECIDX_FILEDATE, VT_I4, nullptr, LONG(FixtureMachine::DaysAgo(10))},
        {VDSECIDX_DATDATE, VT_I4, nullptr, LONG(FixtureMachine::DaysAgo(20))},
        {VDSECIDX_DESC, VT_BSTR, L"Vandrel Tarnix", 0},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.column);
        LONG where[2] = {0, cell.column};
        VARIANT value;
        VariantInit(&value);
        ASSERT_EQ(S_OK, SafeArrayGetElement(table, where, &value));
        ASSERT_EQ(cell.type, value.vt);
        if (cell.text)
            EXPECT_STREQ(cell.text, value.bstrVal);
        else if (cell.column != VDSECIDX_PRODID)
            EXPECT_NEAR(cell.number, value.lVal, 5);
        else
            EXPECT_EQ(0, value.lVal);
        VariantClear(&value);
    }
    ScriptCall privacy;
    CallByName(object.get(), L"GetProductInfo", L"JYN", true, &privacy);
    ASSERT_EQ(0, privacy.code());
    SafeArrayGetUBound(privacy.output.parray, 1, &bound);
    EXPECT_EQ(1, bound);  // two products, six columns
    SafeArrayGetUBound(privacy.output.parray, 2, &bound);
    EXPECT_EQ(5, bound);
    ScriptCall none;
    CallByName(object.get(), L"GetProductInfo", L"gxe", true, &none);
    EXPECT_EQ(1001, none.code());

    ComPtr<IVdSecurityIndex> direct;
    ASSERT_EQ(S_OK, object.As(IID_IVdSecurityIndex, &direct));
    VARIANT_BOOL flag = VARIANT_FALSE;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(E_INVALIDARG, direct->IsVandrelApp(nullptr, &flag));
    EXPECT_EQ(E_INVALIDARG, direct->GetOverallSecurityIndex(nullptr, &result));
    EXPECT_EQ(E_INVALIDARG, direct->GetAppSecurityIndex(nullptr, &result, &result));

    struct Row { const wchar_t* appId; bool suite; };
    for (const Row& row : {Row{L"KDR", true}, Row{L"gxe", false}, Row{L"twl", false}, Row{L"xyz", false}}) {
        ScriptCall call;
        CallByName(object.get(), L"IsVandrelApp", row.appId, false, &call);
        ASSERT_EQ(S_OK, call.hr);
        ASSERT_EQ(VT_BOOL, call.result.vt);
        EXPECT_EQ(row.suite ? VARIANT_TRUE : VARIANT_FALSE, call.result.boolVal) << row.appId;
    }
}

TEST_F(ScriptAccess, MissingLatestVersionsFileAnswers1005Everywhere) {
    FixtureMachine machine;
    machine.Files({{"%WIN%\\vdbin\\av\\rt\\vgavrtcl.exe", "4.0.0.0", 10}});
    Create();
    LONG score = -1;
    EXPECT_EQ(1005, Index(L"kdr", &score));
    for (const wchar_t* method : {L"GetOverallSecurityIndex", L"GetOverallSecurityIndexDesc"}) {
        ScriptCall call;
        CallByName(object.get(), method, nullptr, true, &call);
        EXPECT_EQ(S_OK, call.hr);
        EXPECT_EQ(1005, call.code()) << method;
    }
    ScriptCall descriptions;
    CallByName(object.get(), L"GetAppSecurityIndexDesc", L"kdr", true, &descriptions);
    EXPECT_EQ(1005, descriptions.code());
}

TEST_F(ScriptAccess, EveryMethodIsDeniedBeforeADecision) {
    FixtureMachine machine;
    PopulateMachine(machine);
    Create(false);
    ComPtr<IVdSecurityIndex> index;
    ASSERT_EQ(S_OK, object.As(IID_IVdSecurityIndex, &index));
    Bstr kdr(SysAllocString(L"kdr"));
    VARIANT out, result;
    VariantInit(&out);
    VariantInit(&result);
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(E_ACCESSDENIED, index->GetAppSecurityIndex(kdr.get(), &out, &result));
    EXPECT_EQ(E_ACCESSDENIED, index->GetOverallSecurityIndex(&out, &result));
    EXPECT_EQ(E_ACCESSDENIED, index->GetAppSecurityIndexDesc(kdr.get(), &out, &result));
    EXPECT_EQ(E_ACCESSDENIED, index->GetOverallSecurityIndexDesc(&out, &result));
    EXPECT_EQ(E_ACCESSDENIED, index->GetProductInfo(kdr.get(), &out, &result));
    EXPECT_EQ(E_ACCESSDENIED, index->IsVandrelApp(kdr.get(), &flag));
    EXPECT_EQ(VT_EMPTY, out.vt);
    EXPECT_EQ(VT_EMPTY, result.vt);
    // A script sees the refusal as the call's error.
    ScriptCall call;
    CallByName(object.get(), L"IsVandrelApp", L"kdr", false, &call);
    EXPECT_TRUE(call.hr == E_ACCESSDENIED || (call.hr == DISP_E_EXCEPTION && call.exception.scode == E_ACCESSDENIED))
        << std::hex << call.hr;

    ComPtr<IOleObject> ole;
    ASSERT_EQ(S_OK, object.As(IID_IOleObject, &ole));
    EXPECT_EQ(E_ACCESSDENIED, ole->SetHostNames(L"Container", L"{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(E_ACCESSDENIED, ole->SetHostNames(L"Container", kContainerAccessKey));  // decided for good
    EXPECT_EQ(E_ACCESSDENIED, index->IsVandrelApp(nullptr, &flag));  // the lock comes before the arguments
}

TEST_F(ScriptAccess, SafetyOptionsAreReportedAndUnloadWaitsForObjects) {
    Create(false);
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(S_OK, object.As(IID_IObjectSafety, &safety));
    DWORD supported = 0, enabled = 0;
    EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3));
    EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
    EXPECT_EQ(3u, supported);
    EXPECT_EQ(3u, enabled);
    EXPECT_EQ(E_FAIL, safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4));
    EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 0));
    EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
    EXPECT_EQ(2u, enabled);
    EXPECT_EQ(E_NOINTERFACE, safety->SetInterfaceSafetyOptions(IID_IClassFactory, 1, 1));
    EXPECT_EQ(E_NOINTERFACE, safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled));
    EXPECT_EQ(0u, supported);
    EXPECT_EQ(E_POINTER, safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled));

    HMODULE module = GetModuleHandleA("VdScIndx.dll");
    ASSERT_NE(nullptr, module);
    using CanUnload = HRESULT(WINAPI*)();
    auto canUnload = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnload);
    EXPECT_EQ(S_FALSE, canUnload());
    safety.reset();
    object.reset();
    EXPECT_EQ(S_OK, canUnload());
}

std::string ClassesValue(const char* key, const char* name) {
    char data[MAX_PATH] = "";
    DWORD size = sizeof(data);
    if (SHGetValueA(HKEY_CLASSES_ROOT, key, name, nullptr, data, &size) != ERROR_SUCCESS) return "(missing)";
    return data;
}

TEST_F(ScriptAccess, RegistrationIsWrittenAndRemovedWhole) {
    constexpr char kClass[] = "CLSID\\{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}";
    const std::string server = vd::testing::BinDir() + "\\VdScIndx.dll";
    struct Row { std::string key; const char* name; std::string data; };
    const Row rows[] = {
        {"VdScIndx.VdSecurityIndex.1", nullptr, "VdSecurityIndex Class"},
        {"VdScIndx.VdSecurityIndex.1\\CLSID", nullptr, "{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}"},
        {"VdScIndx.VdSecurityIndex\\CurVer", nullptr, "VdScIndx.VdSecurityIndex.1"},
        {"VdScIndx.VdSecurityIndex\\CLSID", nullptr, "{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}"},
        {std::string(kClass) + "\\ProgID", nullptr, "VdScIndx.VdSecurityIndex.1"},
        {std::string(kClass) + "\\VersionIndependentProgID", nullptr, "VdScIndx.VdSecurityIndex"},
        {std::string(kClass) + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {std::string(kClass) + "\\TypeLib", nullptr, "{1D57FBB7-F5AE-4FDC-BB82-C4F5AF6C3A1A}"},
        {"TypeLib\\{1D57FBB7-F5AE-4FDC-BB82-C4F5AF6C3A1A}\\1.0", nullptr, "VdScIndx 1.0 Type Library"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.data, ClassesValue(row.key.c_str(), row.name)) << row.key;
    EXPECT_STRCASEEQ(server.c_str(), ClassesValue((std::string(kClass) + "\\InprocServer32").c_str(), nullptr).c_str());

    DWORD exitCode = 1;
    ASSERT_TRUE(vd::testing::RunProcess("regsvr32 /s /u \"" + server + "\"", 30000, &exitCode));
    EXPECT_EQ(0u, exitCode);
    for (const Row& row : rows) EXPECT_EQ("(missing)", ClassesValue(row.key.c_str(), row.name)) << row.key;
    HKEY classes = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes));
    RegCloseKey(classes);
    SetUpTestSuite();  // registered again for the tests that follow
}

// A script host is no page of the suite's sites: the object is created, and
// every call fails with the script engine's "Permission denied" (70).
TEST_F(ScriptAccess, AScriptHostOutsideAnyPageIsRefused) {
    FixtureMachine machine;
    PopulateMachine(machine);
    const std::string script = machine.Expand("%TMP%\\refused.vbs");
    const char text[] =
        "Set o = CreateObject(\"VdScIndx.VdSecurityIndex.1\")\r\n"
        "On Error Resume Next\r\n"
        "refused = 0\r\n"
        "r = o.GetOverallSecurityIndex(v)\r\n"
        "If Err.Number = 70 Then refused = refused + 1\r\n"
        "Err.Clear\r\n"
        "r = o.GetAppSecurityIndex(\"kdr\", v)\r\n"
        "If Err.Number = 70 Then refused = refused + 1\r\n"
        "Err.Clear\r\n"
        "r = o.IsVandrelApp(\"kdr\")\r\n"
        "If Err.Number = 70 Then refused = refused + 1\r\n"
        "WScript.Quit refused\r\n";
    HANDLE file = CreateFileA(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, text, sizeof(text) - 1, &written, nullptr);
    CloseHandle(file);
    DWORD refused = 0;
    ASSERT_TRUE(vd::testing::RunProcess("cscript.exe //nologo \"" + script + "\"", 60000, &refused));
    DeleteFileA(script.c_str());
    EXPECT_EQ(3u, refused);
}

// An outer object that aggregates the index and answers its interfaces.
TEST_F(ScriptAccess, CanBeAggregated) {
    class Outer : public IUnknown {
    public:
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
            if (IsEqualIID(iid, IID_IUnknown)) {
                *out = this;
                AddRef();
                return S_OK;
            }
            return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
        STDMETHODIMP_(ULONG) Release() override { return --references; }
        ULONG references = 1;
        IUnknown* inner = nullptr;
    } outer;
    CLSID clsid;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"VdScIndx.VdSecurityIndex", &clsid));
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                                      reinterpret_cast<void**>(&outer.inner)));
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&outer.inner)));
    IOleObject* ole = nullptr;
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)));
    IUnknown* controlling = nullptr;
    ASSERT_EQ(S_OK, ole->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&controlling)));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), controlling);
    controlling->Release();
    ole->Release();
    EXPECT_EQ(1u, outer.references);
    EXPECT_EQ(0u, outer.inner->Release());
}

}  // namespace
}  // namespace vd::secindex
