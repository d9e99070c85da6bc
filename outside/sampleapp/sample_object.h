#pragma once
// The sample application's one COM object: class object, menu handler and
// icon-state source at once, living as long as the process.
#include <windows.h>

#include "vdagent.h"
#include "vdkeyed.h"

namespace vd::sample {

// Where Execute records the last command it was given, so tests can see it:
// HKLM\SOFTWARE\VandrelNet\SampleApp, value "LastCommand" = "<id> <data>".
extern const char kRecordKeyPath[];
extern const char kRecordValue[];
// The application's display name as the agent shows it.
extern const wchar_t kDisplayName[];

class SampleObject : public IKeyedClassFactory, public IMenuHandler, public IAppControl {
public:
    explicit SampleObject(HWND window) : window_(window) {}

    LONG iconState() const { return iconState_; }
    void SetIconState(LONG state) { iconState_ = state; }

    // IUnknown (one object for every interface; its lifetime is the process's).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateKeyedInstance(const WCHAR* key, ULONG keySize, REFIID iid,
                                                  IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE QueryState(LONG itemId, const WCHAR* data, LONG* state) override;
    HRESULT STDMETHODCALLTYPE Execute(LONG itemId, const WCHAR* data) override;
    HRESULT STDMETHODCALLTYPE GetIconState(LONG* state) override;
    HRESULT STDMETHODCALLTYPE Shutdown(DWORD* processId) override;

private:
    HWND window_;
    LONG iconState_ = 1;
    bool stopping_ = false;
};

}  // namespace vd::sample
