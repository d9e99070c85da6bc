#include "support/keyed_object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/owners.h"

namespace {

// A minimal class that follows the keyed creation rule.
class KeyedThing : public IKeyedClassFactory {
public:
    bool stopping = false;
    LONG refs = 1;
    int created = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IKeyedClassFactory)) {
            *out = static_cast<IKeyedClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(InterlockedDecrement(&refs)); }
    HRESULT STDMETHODCALLTYPE CreateKeyedInstance(const WCHAR* key, ULONG keySize, REFIID iid,
                                                  IUnknown** out) override {
        ++created;
        return vd::CreateKeyedInstanceRule(this, stopping, key, keySize, iid, reinterpret_cast<void**>(out));
    }
};

TEST(KeyedCreation, ServerRule) {
    wchar_t oneOff[39];
    wcscpy(oneOff, vd::kAccessKey);
    oneOff[10] = oneOff[10] == L'A' ? L'B' : L'A';
    wchar_t upper[39];
    wcscpy(upper, vd::kAccessKey);
    CharUpperW(upper);
    struct Row { const char* what; const wchar_t* key; ULONG size; bool stopping; HRESULT expected; };
    const Row rows[] = {
        {"right key", vd::kAccessKey, vd::kAccessKeySize, false, S_OK},
        {"one character off", oneOff, vd::kAccessKeySize, false, E_ACCESSDENIED},
        {"other case", upper, vd::kAccessKeySize, false, E_ACCESSDENIED},
        {"size without terminator", vd::kAccessKey, vd::kAccessKeySize - 2, false, E_ACCESSDENIED},
        {"size 0", vd::kAccessKey, 0, false, E_INVALIDARG},
        {"no key", nullptr, vd::kAccessKeySize, false, E_INVALIDARG},
        {"during shutdown", vd::kAccessKey, vd::kAccessKeySize, true, CO_E_SERVER_STOPPING},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KeyedThing thing;
        thing.stopping = row.stopping;
        IUnknown* out = reinterpret_cast<IUnknown*>(&thing);  // must be cleared on failure
        EXPECT_EQ(row.expected, thing.CreateKeyedInstance(row.key, row.size, IID_IUnknown, &out));
        EXPECT_EQ(row.expected == S_OK, out != nullptr);
        if (out) out->Release();
    }
    KeyedThing thing;
    EXPECT_EQ(E_POINTER, thing.CreateKeyedInstance(vd::kAccessKey, vd::kAccessKeySize, IID_IUnknown, nullptr));
}

TEST(KeyedCreation, ClientSideRefusesNullOutAndReportsMissingClasses) {
    vd::ComApartment com;
    const CLSID nowhere = {0x1234abcd, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(E_INVALIDARG, vd::CreateKeyedObject(nowhere, IID_IUnknown, nullptr));
    EXPECT_EQ(E_INVALIDARG, vd::GetRunningKeyedObject(nowhere, IID_IUnknown, nullptr));
    void* out = &out;
    EXPECT_FALSE(SUCCEEDED(vd::CreateKeyedObject(nowhere, IID_IUnknown, &out)));
    EXPECT_EQ(nullptr, out);
    out = &out;
    EXPECT_FALSE(SUCCEEDED(vd::GetRunningKeyedObject(nowhere, IID_IUnknown, &out)));
    EXPECT_EQ(nullptr, out);
}

// The class's entry in the running object table, for the test's lifetime.
class RunningEntry {
public:
    RunningEntry(REFCLSID clsid, IUnknown* object) {
        if (FAILED(GetRunningObjectTable(0, table_.receive()))) return;
        vd::ComPtr<IMoniker> moniker;
        if (SUCCEEDED(CreateClassMoniker(clsid, moniker.receive())))
            table_->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, object, moniker.get(), &cookie_);
    }
    ~RunningEntry() { Revoke(); }
    RunningEntry(const RunningEntry&) = delete;
    RunningEntry& operator=(const RunningEntry&) = delete;
    bool registered() const { return cookie_ != 0; }
    void Revoke() {
        if (cookie_) table_->Revoke(cookie_);
        cookie_ = 0;
    }

private:
    vd::ComPtr<IRunningObjectTable> table_;
    DWORD cookie_ = 0;
};

const CLSID kRunningClass = {0x5ca1ab1e, 0x7, 0x8, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(KeyedCreation, RunningObjectTableFindsRegisteredClass) {
    vd::ComApartment com;
    KeyedThing thing;
    RunningEntry entry(kRunningClass, &thing);
    ASSERT_TRUE(entry.registered());
    vd::ComPtr<IUnknown> found;
    EXPECT_EQ(S_OK, vd::GetRunningKeyedObject(kRunningClass, IID_IUnknown, found.receiveVoid()));
    EXPECT_TRUE(found);
}

// A kept factory answers only while its class is in the table: after the
// application left, nothing answers; after it came back, its new factory does.
TEST(KeyedCreation, KeptRunningFactoriesFollowTheTable) {
    vd::ComApartment com;
    KeyedThing first, second;
    vd::RunningKeyedFactories factories;
    vd::ComPtr<IUnknown> found;
    {
        RunningEntry entry(kRunningClass, &first);
        ASSERT_TRUE(entry.registered());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(S_OK, factories.CreateObject(kRunningClass, IID_IUnknown, found.receiveVoid()));
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(3, first.created);
        first.stopping = true;  // a factory that refuses is looked up again, and refuses again
        EXPECT_EQ(CO_E_SERVER_STOPPING, factories.CreateObject(kRunningClass, IID_IUnknown, found.receiveVoid()));
        EXPECT_FALSE(found);
        first.stopping = false;
        entry.Revoke();
        EXPECT_FALSE(SUCCEEDED(factories.CreateObject(kRunningClass, IID_IUnknown, found.receiveVoid())));
        EXPECT_FALSE(found);
        EXPECT_EQ(5, first.created);
    }
    RunningEntry comeBack(kRunningClass, &second);
    ASSERT_TRUE(comeBack.registered());
    EXPECT_EQ(S_OK, factories.CreateObject(kRunningClass, IID_IUnknown, found.receiveVoid()));
    EXPECT_EQ(5, first.created);
    EXPECT_EQ(1, second.created);
    found.reset();
    factories.Clear();
    EXPECT_EQ(E_INVALIDARG, factories.CreateObject(kRunningClass, IID_IUnknown, nullptr));
}

}  // namespace
