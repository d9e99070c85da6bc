/*
 * Reaches the security index object through late-bound IDispatch calls. OpenSecurityIndex creates
 * it in-process and sets its host names with the container key before any call. Score then calls
 * the overall or per-application method by name and coerces the [out] value to a LONG.
 */
#include "dashboard/security_index_link.h"

#include <ole2.h>

#include "interfaces/secindex_container.h"
#include "support/wide_text.h"

namespace vd::dash {

namespace {

// Calls a method whose last two parameters are an [out] VARIANT and the
// [out, retval] result code; the optional first one is the application id.
bool CallIndexMethod(IDispatch* index, const wchar_t* method, const wchar_t* appId, VARIANT* value) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(method);
    // Names are resolved on every call; an unknown method name fails here with false.
    if (FAILED(index->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return false;
    // The Bstr keeps ownership; args[1] only borrows the string and is never cleared.
    Bstr app(appId ? SysAllocString(appId) : nullptr);
    if (appId && !app) return false;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    V_VT(&args[0]) = VT_BYREF | VT_VARIANT;  // arguments go in reverse order
    V_VARIANTREF(&args[0]) = value;
    V_VT(&args[1]) = VT_BSTR;
    V_BSTR(&args[1]) = app.get();
    // With no application id only args[0], the [out] value, is passed; the retval comes back in
    // result, not in args.
    DISPPARAMS params = {args, nullptr, UINT(appId ? 2 : 1), 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = index->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                                     nullptr, nullptr);
    // Success needs both a successful Invoke and a returned VT_I4 equal to zero.
    const bool ok = SUCCEEDED(hr) && V_VT(&result) == VT_I4 && V_I4(&result) == 0;
    VariantClear(&result);
    return ok;
}

}  // namespace

bool SecurityIndexLink::Score(const std::string& appId, LONG* score) const {
    VARIANT value;
    VariantInit(&value);
    const std::wstring id = Widen(appId.c_str());
    const bool ok = appId.empty() ? CallIndexMethod(index_.get(), L"GetOverallSecurityIndex", nullptr, &value)
                                  : CallIndexMethod(index_.get(), L"GetAppSecurityIndex", id.c_str(), &value);
    // Coerced in place to VT_I4; *score is written only when both the call and the coercion
    // succeed.
    const bool isScore = ok && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4));
    if (isScore) *score = V_I4(&value);
    VariantClear(&value);
    return isScore;
}

std::unique_ptr<SecurityIndexLink> OpenSecurityIndex() {
    ComPtr<IDispatch> index;
    if (FAILED(CoCreateInstance(kSecurityIndexClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                index.receiveVoid())))
        return nullptr;
    ComPtr<IOleObject> ole;
    if (FAILED(index.As(IID_IOleObject, &ole)) ||
        FAILED(ole->SetHostNames(L"VdDash", kSecurityIndexContainerKey)))
        return nullptr;
    return std::make_unique<SecurityIndexLink>(std::move(index));
}

}  // namespace vd::dash
