// The sample application served across processes: keyed creation, the menu
// handler and icon state through the proxy/stub module VdAgntps.dll.
#include <gtest/gtest.h>

#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/testing/registry_fixture.h"
#include "sample_app_process.h"
#include "sample_object.h"
#include "support/settings.h"
#include "support/testing/testkit.h"
#include "vdagent.h"
#include "interfaces/suite_classes.h"

namespace {

using namespace vd::testing;

// Registration happens once per suite. Each test gets a freshly started sample process, which
// TearDown stops even after a failed test.
class SampleAppAcrossProcesses : public SuiteRegistryTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterSampleApp()) << "regsvr32 VdAgntps.dll or /RegServer failed"; }
    static void TearDownTestSuite() { UnregisterSampleApp(); }

    static std::string Program() { return BinDir() + "\\VdSampleApp.exe"; }

    void SetUp() override {
        SuiteRegistryTest::SetUp();
        server_ = StartSampleApp();
        ASSERT_TRUE(server_);
    }
    void TearDown() override {
        StopSampleApp(&server_);
        SuiteRegistryTest::TearDown();
    }

    // com_ is built before SetUp runs, because StartSampleApp needs COM. It is also destroyed
    // after server_.
    vd::ComApartment com_;
    vd::Handle server_;
};

TEST_F(SampleAppAcrossProcesses, MenuHandlerStatesAndExecute) {
    vd::ComPtr<IMenuHandler> handler;
    ASSERT_EQ(S_OK, vd::CreateKeyedObject(vd::kSampleAppClassId, IID_IMenuHandler, handler.receiveVoid()));
    struct Row { LONG id; LONG expected; };
    // Every row starts from 3: ids 1 and 2 keep it, id 3 gives 1|4 = 5, and id 4 gives 0.
    const Row rows[] = {{1, 3}, {2, 3}, {3, 5}, {4, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        LONG state = 3;
        EXPECT_EQ(S_OK, handler->QueryState(row.id, L"data", &state));
        EXPECT_EQ(row.expected, state);
    }
    LONG state = 3;
    // A null data pointer must be marshalled and accepted, not rejected by the proxy.
    EXPECT_EQ(S_OK, handler->QueryState(1, nullptr, &state)) << "a null data string crosses as null";

    ASSERT_EQ(S_OK, handler->Execute(7, L"{x} -arg"));
    char text[128] = "";
    DWORD size = sizeof text;
    // size is in/out: the buffer's byte size going in, the value's size coming out. 0 means
    // success.
    ASSERT_EQ(0, vd::ReadSetting(HKEY_LOCAL_MACHINE, vd::sample::kRecordKeyPath, vd::sample::kRecordValue,
                                 nullptr, text, &size, 0));
    // The value is the id, a space, then the data, as Execute formats it.
    EXPECT_STREQ("7 {x} -arg", text);
}

TEST_F(SampleAppAcrossProcesses, IconStateSwitchesAndShutdownEndsTheProcess) {
    vd::ComPtr<IAppControl> control;
    ASSERT_EQ(S_OK, vd::GetRunningKeyedObject(vd::kSampleAppClassId, IID_IAppControl, control.receiveVoid()));
    LONG state = 0;
    ASSERT_EQ(S_OK, control->GetIconState(&state));
    // A new SampleObject starts with icon state 1.
    EXPECT_EQ(1, state);
    DWORD code = 1;
    // A second process carries the change, which then reaches the sample's window as a posted
    // message. That is why the state is polled.
    ASSERT_TRUE(RunProcess(Program() + " /IconState:2", 10000, &code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(WaitFor([&] { return SUCCEEDED(control->GetIconState(&state)) && state == 2; }, 5000));

    DWORD pid = 0;
    ASSERT_EQ(S_OK, control->Shutdown(&pid));
    // Shutdown reports the server's own process id, so it must match the process StartSampleApp
    // launched.
    EXPECT_EQ(GetProcessId(server_.get()), pid);
    // The proxy is released before the wait for the process to exit.
    control.reset();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server_.get(), 10000));
}

TEST_F(SampleAppAcrossProcesses, ClientsWithoutTheKeyGetNothing) {
    vd::ComPtr<IMenuHandler> handler;
    // Plain activation must fail: objects are given out only through CreateKeyedInstance with the
    // accepted key.
    EXPECT_FALSE(SUCCEEDED(CoCreateInstance(vd::kSampleAppClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IMenuHandler,
                                            handler.receiveVoid())));
    EXPECT_FALSE(handler);
    vd::ComPtr<IKeyedClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(vd::kSampleAppClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IKeyedClassFactory,
                                     factory.receiveVoid()));
    const wchar_t wrongKey[] = L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E2}";
    IUnknown* out = nullptr;
    // sizeof gives the key's size in bytes, terminating null included. A refused key must leave
    // out null.
    EXPECT_EQ(E_ACCESSDENIED, factory->CreateKeyedInstance(wrongKey, sizeof wrongKey, IID_IMenuHandler, &out));
    EXPECT_EQ(nullptr, out);
}

}  // namespace
