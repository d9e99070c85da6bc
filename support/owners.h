#pragma once
// Small owners for Win32 resources: one per kind, non-copyable, movable,
// released in the destructor.
#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

#include <utility>

namespace vd {

template <typename T, typename Traits>
class Owner {
public:
    Owner() = default;
    explicit Owner(T value) : value_(value) {}
    Owner(Owner&& other) noexcept : value_(other.release()) {}
    Owner& operator=(Owner&& other) noexcept { reset(other.release()); return *this; }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return Traits::Valid(value_); }
    T release() { T v = value_; value_ = Traits::Empty(); return v; }
    void reset(T value = Traits::Empty()) {
        if (Traits::Valid(value_)) Traits::Free(value_);
        value_ = value;
    }
    T* receive() { reset(); return &value_; }

private:
    T value_ = Traits::Empty();
};

struct HandleTraits {
    static HANDLE Empty() { return nullptr; }
    static bool Valid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    static void Free(HANDLE h) { CloseHandle(h); }
};
using Handle = Owner<HANDLE, HandleTraits>;

struct FindTraits {
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE; }
    static void Free(HANDLE h) { FindClose(h); }
};
using FindHandle = Owner<HANDLE, FindTraits>;

struct RegKeyTraits {
    static HKEY Empty() { return nullptr; }
    static bool Valid(HKEY k) { return k != nullptr; }
    static void Free(HKEY k) { RegCloseKey(k); }
};
using RegKey = Owner<HKEY, RegKeyTraits>;

struct LibraryTraits {
    static HMODULE Empty() { return nullptr; }
    static bool Valid(HMODULE m) { return m != nullptr; }
    static void Free(HMODULE m) { FreeLibrary(m); }
};
using Library = Owner<HMODULE, LibraryTraits>;

struct LocalMemTraits {
    static HLOCAL Empty() { return nullptr; }
    static bool Valid(HLOCAL p) { return p != nullptr; }
    static void Free(HLOCAL p) { LocalFree(p); }
};
using LocalMem = Owner<HLOCAL, LocalMemTraits>;

struct GdiTraits {
    static HGDIOBJ Empty() { return nullptr; }
    static bool Valid(HGDIOBJ o) { return o != nullptr; }
    static void Free(HGDIOBJ o) { DeleteObject(o); }
};
using GdiObject = Owner<HGDIOBJ, GdiTraits>;

struct IconTraits {
    static HICON Empty() { return nullptr; }
    static bool Valid(HICON i) { return i != nullptr; }
    static void Free(HICON i) { DestroyIcon(i); }
};
using Icon = Owner<HICON, IconTraits>;

struct MemoryDcTraits {
    static HDC Empty() { return nullptr; }
    static bool Valid(HDC dc) { return dc != nullptr; }
    static void Free(HDC dc) { DeleteDC(dc); }
};
using MemoryDc = Owner<HDC, MemoryDcTraits>;

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() { if (dc_) ReleaseDC(window_, dc_); }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// The device context of a whole window, frame and caption included.
class NonClientDc {
public:
    explicit NonClientDc(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    NonClientDc(const NonClientDc&) = delete;
    NonClientDc& operator=(const NonClientDc&) = delete;
    ~NonClientDc() { if (dc_) ReleaseDC(window_, dc_); }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects a GDI object into a device context for its scope.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { if (old_) SelectObject(dc_, old_); }

private:
    HDC dc_;
    HGDIOBJ old_;
};

struct BstrTraits {
    static BSTR Empty() { return nullptr; }
    static bool Valid(BSTR b) { return b != nullptr; }
    static void Free(BSTR b) { SysFreeString(b); }
};
using Bstr = Owner<BSTR, BstrTraits>;

// A block from CoTaskMemAlloc (strings handed over by COM callers).
template <typename T>
struct CoTaskMemTraits {
    static T* Empty() { return nullptr; }
    static bool Valid(T* p) { return p != nullptr; }
    static void Free(T* p) { CoTaskMemFree(p); }
};
template <typename T>
using CoTaskMem = Owner<T*, CoTaskMemTraits<T>>;

// A counted COM reference.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* p) : p_(p) {}  // adopts a reference
    ComPtr(const ComPtr& other) : p_(other.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& other) noexcept : p_(other.release()) {}
    ComPtr& operator=(ComPtr other) noexcept { std::swap(p_, other.p_); return *this; }
    ~ComPtr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* release() { T* p = p_; p_ = nullptr; return p; }
    void reset(T* p = nullptr) { if (p_) p_->Release(); p_ = p; }
    T** receive() { reset(); return &p_; }
    void** receiveVoid() { return reinterpret_cast<void**>(receive()); }

    template <typename U>
    HRESULT As(REFIID iid, ComPtr<U>* out) const {
        return p_ ? p_->QueryInterface(iid, out->receiveVoid()) : E_POINTER;
    }

private:
    T* p_ = nullptr;
};

// Pairs CoInitialize with CoUninitialize on the same thread.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED)
        : hr_(CoInitializeEx(nullptr, model)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { if (SUCCEEDED(hr_)) CoUninitialize(); }
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// Owns one VARIANT: cleared, with the string or interface it holds, at the
// end of its life.
class Variant {
public:
    Variant() { VariantInit(&value_); }
    explicit Variant(LONG number) : Variant() { value_.vt = VT_I4; value_.lVal = number; }
    // Takes ownership of text (a null string stays empty).
    explicit Variant(BSTR text) : Variant() {
        if (text) { value_.vt = VT_BSTR; value_.bstrVal = text; }
    }
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &value_; }
    const VARIANT& value() const { return value_; }
    IDispatch* object() const { return value_.vt == VT_DISPATCH ? value_.pdispVal : nullptr; }

private:
    VARIANT value_;
};

// Owns one critical section for its lifetime.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    CRITICAL_SECTION* get() { return &section_; }

private:
    CRITICAL_SECTION section_;
};

// Holds a critical section for its scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
    explicit CriticalSectionLock(CriticalSection& cs) : CriticalSectionLock(cs.get()) {}
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
    ~CriticalSectionLock() { LeaveCriticalSection(cs_); }

private:
    CRITICAL_SECTION* cs_;
};

}  // namespace vd
