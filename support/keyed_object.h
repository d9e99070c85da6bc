#pragma once
// Keyed object creation: the suite's class objects implement
// IKeyedClassFactory and hand out interfaces only for the access key.
#include <windows.h>
#include <objbase.h>

#include <vector>

#include "owners.h"
#include "vdkeyed.h"

namespace vd {

extern const wchar_t kAccessKey[];         // the suite access key (38 characters)
constexpr ULONG kAccessKeySize = 78;       // its size in bytes with the terminator

// Client side: the class object through CoGetClassObject, then CreateKeyedInstance.
HRESULT CreateKeyedObject(REFCLSID clsid, REFIID iid, void** out);
// Client side: the class object registered in the running object table.
HRESULT GetRunningKeyedObject(REFCLSID clsid, REFIID iid, void** out);
// Whether the class has an object in the running object table that answers
// IKeyedClassFactory; nothing is created in the running application.
bool RunningKeyedObjectAnswers(REFCLSID clsid);

// Client side, for a program that asks running applications again and again
// (a resident one): the keyed factories one apartment found in the running
// object table, kept for its later questions. A kept factory is used while
// the table still has its class and the factory still answers; otherwise the
// class is looked up afresh. Each lookup unmarshals the table's entry anew,
// and Wine's table keeps every entry it unmarshals for good. Use and clear it
// on the apartment's own thread, before the apartment ends.
class RunningKeyedFactories {
public:
    RunningKeyedFactories() = default;
    RunningKeyedFactories(const RunningKeyedFactories&) = delete;
    RunningKeyedFactories& operator=(const RunningKeyedFactories&) = delete;

    // As GetRunningKeyedObject.
    HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out);
    void Clear() { kept_.clear(); }

private:
    struct Kept {
        CLSID clsid;
        ComPtr<IKeyedClassFactory> factory;
    };
    std::vector<Kept> kept_;
};

// Server side: the rule every suite class object follows in
// CreateKeyedInstance. `self` answers QueryInterface when the key matches.
HRESULT CreateKeyedInstanceRule(IUnknown* self, bool shuttingDown, const wchar_t* key,
                                ULONG keySize, REFIID iid, void** out);

// The key comparison alone: copy keySize bytes, zero the character that
// ends at byte keySize - 1, compare with the access key exactly.
bool KeyMatches(const wchar_t* key, ULONG keySize);

}  // namespace vd
