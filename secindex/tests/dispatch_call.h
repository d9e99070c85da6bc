#pragma once
// Calls a scripting object's method by name the way a page script does:
// names resolved through GetIDsOfNames, [out] arguments passed by reference.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace vd::secindex::testing {

struct ScriptCall {
    HRESULT hr = E_FAIL;
    VARIANT result;   // the [retval]
    VARIANT output;   // the one [out] argument, when the method has one
    EXCEPINFO exception{};
    ScriptCall() { VariantInit(&result); VariantInit(&output); }
    ~ScriptCall() { VariantClear(&result); VariantClear(&output); SysFreeString(exception.bstrDescription);
                    SysFreeString(exception.bstrSource); SysFreeString(exception.bstrHelpFile); }
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;
    LONG code() const { return result.vt == VT_I4 ? result.lVal : -1; }
};

// method(appId?, out?) with the result in call->result.
inline void CallByName(IDispatch* object, const wchar_t* method, const wchar_t* appId, bool hasOutput,
                       ScriptCall* call) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(method)};
    call->hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(call->hr)) return;
    VARIANT args[2];
    UINT count = 0;
    // Arguments go right to left.
    if (hasOutput) {
        VariantInit(&args[count]);
        args[count].vt = VT_BYREF | VT_VARIANT;
        args[count].pvarVal = &call->output;
        ++count;
    }
    BSTR text = appId ? SysAllocString(appId) : nullptr;
    if (appId) {
        VariantInit(&args[count]);
        args[count].vt = VT_BSTR;
        args[count].bstrVal = text;
        ++count;
    }
    DISPPARAMS params = {args, nullptr, count, 0};
    UINT argError = 0;
    call->hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &call->result,
                              &call->exception, &argError);
    SysFreeString(text);
}

}  // namespace vd::secindex::testing
