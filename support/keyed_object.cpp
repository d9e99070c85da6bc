#include "keyed_object.h"

#include <cstring>

#include "owners.h"

namespace vd {

const wchar_t kAccessKey[] = L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E1}";

namespace {

constexpr DWORD kAnyServer =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

HRESULT CreateThroughFactory(IKeyedClassFactory* factory, REFIID iid, void** out) {
    return factory->CreateKeyedInstance(kAccessKey, kAccessKeySize, iid,
                                        reinterpret_cast<IUnknown**>(out));
}

// The running object table and the name a class's entry has in it.
HRESULT OpenClassEntry(REFCLSID clsid, ComPtr<IRunningObjectTable>* table, ComPtr<IMoniker>* moniker) {
    const HRESULT hr = GetRunningObjectTable(0, table->receive());
    return FAILED(hr) ? hr : CreateClassMoniker(clsid, moniker->receive());
}

// The keyed factory of the class's entry in the running object table.
HRESULT RunningKeyedFactory(REFCLSID clsid, ComPtr<IKeyedClassFactory>* factory) {
    ComPtr<IRunningObjectTable> table;
    ComPtr<IMoniker> moniker;
    HRESULT hr = OpenClassEntry(clsid, &table, &moniker);
    if (FAILED(hr)) return hr;
    ComPtr<IUnknown> running;
    hr = table->GetObject(moniker.get(), running.receive());
    if (FAILED(hr) || !running) return FAILED(hr) ? hr : E_FAIL;
    return running.As(IID_IKeyedClassFactory, factory);
}

// S_OK while the running object table has an object of the class; asking
// unmarshals nothing.
HRESULT ClassIsRunning(REFCLSID clsid) {
    ComPtr<IRunningObjectTable> table;
    ComPtr<IMoniker> moniker;
    const HRESULT hr = OpenClassEntry(clsid, &table, &moniker);
    return FAILED(hr) ? hr : table->IsRunning(moniker.get());
}

}  // namespace

HRESULT CreateKeyedObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    ComPtr<IKeyedClassFactory> factory;
    const HRESULT hr = CoGetClassObject(clsid, kAnyServer, nullptr, IID_IKeyedClassFactory,
                                        factory.receiveVoid());
    if (FAILED(hr)) return hr;
    return CreateThroughFactory(factory.get(), iid, out);
}

HRESULT GetRunningKeyedObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    ComPtr<IKeyedClassFactory> factory;
    const HRESULT hr = RunningKeyedFactory(clsid, &factory);
    if (FAILED(hr)) return hr;
    return CreateThroughFactory(factory.get(), iid, out);
}

HRESULT RunningKeyedFactories::CreateObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    for (auto kept = kept_.begin(); kept != kept_.end(); ++kept) {
        if (!IsEqualCLSID(kept->clsid, clsid)) continue;
        // The class may have left the table, or come back from another
        // process, since the factory was found.
        if (ClassIsRunning(clsid) == S_OK && SUCCEEDED(CreateThroughFactory(kept->factory.get(), iid, out)))
            return S_OK;
        *out = nullptr;
        kept_.erase(kept);
        break;
    }
    ComPtr<IKeyedClassFactory> factory;
    HRESULT hr = RunningKeyedFactory(clsid, &factory);
    if (FAILED(hr)) return hr;
    hr = CreateThroughFactory(factory.get(), iid, out);
    if (SUCCEEDED(hr)) kept_.push_back({clsid, std::move(factory)});
    return hr;
}

bool RunningKeyedObjectAnswers(REFCLSID clsid) {
    ComPtr<IKeyedClassFactory> factory;
    return SUCCEEDED(RunningKeyedFactory(clsid, &factory)) && factory;
}

bool KeyMatches(const wchar_t* key, ULONG keySize) {
    // A size far beyond the key cannot make it match: compare no more than
    // this, and never read past the caller's terminator.
    constexpr size_t kMaxChars = 256;
    wchar_t copy[kMaxChars + 1] = {};
    const size_t chars = keySize / sizeof(wchar_t);
    size_t length = 0;
    while (length < chars && length < kMaxChars && key[length]) ++length;
    memcpy(copy, key, length * sizeof(wchar_t));
    if (keySize >= 2 && (keySize - 2) / sizeof(wchar_t) < kMaxChars)
        copy[(keySize - 2) / sizeof(wchar_t)] = L'\0';
    return wcscmp(copy, kAccessKey) == 0;
}

HRESULT CreateKeyedInstanceRule(IUnknown* self, bool shuttingDown, const wchar_t* key,
                                ULONG keySize, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!key || keySize == 0) return E_INVALIDARG;
    if (shuttingDown) return CO_E_SERVER_STOPPING;
    if (!KeyMatches(key, keySize)) return E_ACCESSDENIED;
    return self->QueryInterface(iid, out);
}

}  // namespace vd
