// The update manager stand-in driven through the keyed class factory from
// another process, as the update engine and the dashboard drive it: the
// queue, downloads from the loopback server, item states, installation, the
// file that keeps the queue, and the process ending by itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/suite_classes.h"
#include "interfaces/update_manager.h"
#include "outside/common/testing/stand_in_copy.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/testing/testkit.h"
#include "support/wide_text.h"
#include "update/tests/loopback_server.h"
#include "vdupdmgr.h"

namespace vd::testing {
namespace {

using namespace vd::update_manager;

Bstr B(const std::string& text) { return Bstr(SysAllocString(Widen(text.c_str()).c_str())); }

class UpdateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(apartment_.result()));
        ASSERT_TRUE(manager_.registered()) << manager_.problem();
        adf_ = manager_.FilePath("kdr.adf");
        Handle file(CreateFileA(adf_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        const char text[] = "<?xml version=\"1.0\"?>\r\n<kdr name=\"VandrelNet Antivirus\" clsid=\"{1}\"/>\r\n";
        DWORD written = 0;
        WriteFile(file.get(), text, sizeof text - 1, &written, nullptr);
    }
    void TearDown() override { EXPECT_TRUE(manager_.WaitUntilEnded(10000)) << "the manager did not end by itself"; }

    ComPtr<IVdUpdateManager> Create() {
        ComPtr<IVdUpdateManager> manager;
        EXPECT_EQ(S_OK, CreateKeyedObject(kUpdateManagerClassId, IID_IVdUpdateManager, manager.receiveVoid()));
        return manager;
    }

    std::vector<std::string> Items(IVdUpdateManager* manager) {
        SAFEARRAY* array = nullptr;
        std::vector<std::string> items;
        if (FAILED(manager->GetQueuedItems(&array)) || !array) return items;
        VARTYPE type = VT_EMPTY;
        SafeArrayGetVartype(array, &type);
        EXPECT_EQ(VT_VARIANT, type);
        EXPECT_EQ(1u, SafeArrayGetDim(array));
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            VARIANT element;
            VariantInit(&element);
            SafeArrayGetElement(array, &i, &element);
            items.push_back(element.vt == VT_BSTR ? Narrow(element.bstrVal) : "(not a string)");
            VariantClear(&element);
        }
        SafeArrayDestroy(array);
        return items;
    }

    LONG State(IVdUpdateManager* manager, const std::string& item) {
        LONG state = 0;
        manager->GetItemState(B(item).get(), &state);
        return state;
    }

    bool WaitForState(IVdUpdateManager* manager, const std::string& item, LONG state) {
        return WaitFor([&] { return State(manager, item) == state; }, 15000, 50);
    }

    ComApartment apartment_;
    StandInCopy manager_{"vdupdmgr.exe", "vd-update-manager-test"};
    std::string adf_;
};

TEST_F(UpdateManagerTest, OnlyKeyedCreationIsOffered) {
    ComPtr<IVdUpdateManager> manager;
    EXPECT_TRUE(FAILED(CoCreateInstance(kUpdateManagerClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IVdUpdateManager,
                                        manager.receiveVoid())));
    ComPtr<IKeyedClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(kUpdateManagerClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IKeyedClassFactory,
                                     factory.receiveVoid()));
    const wchar_t wrong[] = L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E2}";
    EXPECT_EQ(E_ACCESSDENIED, factory->CreateKeyedInstance(wrong, sizeof wrong, IID_IVdUpdateManager,
                                                           reinterpret_cast<IUnknown**>(manager.receive())));
    EXPECT_EQ(S_OK, factory->CreateKeyedInstance(kAccessKey, kAccessKeySize, IID_IVdUpdateManager,
                                                 reinterpret_cast<IUnknown**>(manager.receive())));
}

TEST_F(UpdateManagerTest, DownloadedUpdateIsReadyThenInstalledThenHandedBack) {
    ComPtr<IVdUpdateManager> manager = Create();
    ASSERT_TRUE(manager);
    LONG result = -1;
    ASSERT_EQ(S_OK, manager->QueueBackgroundDownload(B("kdr").get(), B(adf_).get(), 0,
                                                     B(ServerUrl("/body/2000")).get(), &result));
    EXPECT_EQ(0, result);
    const std::vector<std::string> items = Items(manager.get());
    ASSERT_EQ(1u, items.size());
    ASSERT_TRUE(WaitForState(manager.get(), items[0], kReady)) << State(manager.get(), items[0]);

    BSTR name = nullptr;
    ASSERT_EQ(S_OK, manager->GetItemName(B(items[0]).get(), &name));
    EXPECT_EQ("VandrelNet Antivirus", Narrow(name));
    SysFreeString(name);

    result = -1;
    EXPECT_EQ(S_OK, manager->InstallItem(B(items[0]).get(), &result));
    EXPECT_EQ(0, result);
    EXPECT_EQ(kFinished, State(manager.get(), items[0]));
    result = -1;
    EXPECT_EQ(S_OK, manager->InstallItem(B(items[0]).get(), &result));
    EXPECT_EQ(1, result) << "an installed item is not installed twice";

    EXPECT_EQ(S_OK, manager->ProcessItem(B(items[0]).get()));
    EXPECT_TRUE(Items(manager.get()).empty());
    EXPECT_EQ(E_INVALIDARG, manager->ProcessItem(B(items[0]).get()));
}

TEST_F(UpdateManagerTest, FailedDownloadIsNotReadyAndCannotBeInstalled) {
    ComPtr<IVdUpdateManager> manager = Create();
    ASSERT_TRUE(manager);
    LONG result = -1;
    ASSERT_EQ(S_OK, manager->QueueBackgroundDownload(B("twl").get(), B(adf_).get(), 0,
                                                     B(ServerUrl("/code/404")).get(), &result));
    const std::vector<std::string> items = Items(manager.get());
    ASSERT_EQ(1u, items.size());
    EXPECT_TRUE(WaitForState(manager.get(), items[0], kDownloadFailed));
    result = -1;
    EXPECT_EQ(S_OK, manager->InstallItem(B(items[0]).get(), &result));
    EXPECT_EQ(1, result);
}

TEST_F(UpdateManagerTest, OnlyWebAddressesAreQueued) {
    ComPtr<IVdUpdateManager> manager = Create();
    ASSERT_TRUE(manager);
    for (const char* url : {"file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe", "\\\\host\\share\\x.exe",
                            "ftp://127.0.0.1/x.exe", ""}) {
        SCOPED_TRACE(url);
        LONG result = -1;
        EXPECT_EQ(E_INVALIDARG, manager->QueueBackgroundDownload(B("kdr").get(), B(adf_).get(), 0, B(url).get(), &result));
        EXPECT_EQ(1, result);
    }
    LONG result = -1;
    EXPECT_EQ(E_INVALIDARG, manager->QueueBackgroundDownload(B("").get(), B(adf_).get(), 0,
                                                             B(ServerUrl("/body/1")).get(), &result));
    EXPECT_TRUE(Items(manager.get()).empty());
}

TEST_F(UpdateManagerTest, QueueOutlivesTheProcessAndCallsAreLogged) {
    std::string item;
    {
        ComPtr<IVdUpdateManager> manager = Create();
        ASSERT_TRUE(manager);
        LONG result = -1;
        ASSERT_EQ(S_OK, manager->QueueBackgroundDownload(B("jyn").get(), B(adf_).get(), 0,
                                                         B(ServerUrl("/body/10")).get(), &result));
        item = Items(manager.get()).at(0);
        ASSERT_TRUE(WaitForState(manager.get(), item, kReady));
    }
    ASSERT_TRUE(manager_.WaitUntilEnded(10000)) << "released and downloaded: the manager ends";

    ComPtr<IVdUpdateManager> manager = Create();
    ASSERT_TRUE(manager);
    EXPECT_EQ(std::vector<std::string>{item}, Items(manager.get()));
    EXPECT_EQ(kReady, State(manager.get(), item));
    const std::vector<std::string> log = manager_.Lines(kCallLogName);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(0u, log[0].find("CreateKeyedInstance"));
    EXPECT_EQ(0u, log[1].find("QueueBackgroundDownload app=\"jyn\""));
}

}  // namespace
}  // namespace vd::testing
