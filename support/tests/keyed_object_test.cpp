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

TEST(KeyedCreation, RunningObjectTableFindsRegisteredClass) {
    vd::ComApartment com;
    KeyedThing thing;
    const CLSID clsid = {0x5ca1ab1e, 0x7, 0x8, {1, 2, 3, 4, 5, 6, 7, 8}};
    vd::ComPtr<IRunningObjectTable> table;
    ASSERT_EQ(S_OK, GetRunningObjectTable(0, table.receive()));
    vd::ComPtr<IMoniker> moniker;
    ASSERT_EQ(S_OK, CreateClassMoniker(clsid, moniker.receive()));
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, &thing, moniker.get(), &cookie));
    vd::ComPtr<IUnknown> found;
    EXPECT_EQ(S_OK, vd::GetRunningKeyedObject(clsid, IID_IUnknown, found.receiveVoid()));
    EXPECT_TRUE(found);
    found.reset();
    table->Revoke(cookie);
}

}  // namespace
