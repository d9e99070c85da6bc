#include "grant_access.h"

#include <aclapi.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "owners.h"
#include "security.h"
#include "system_function.h"

namespace vd {
namespace {

// The access-control functions, bound from the system's advapi32.dll at first
// use: the suite's programs must start on systems where they are absent.
class SecurityFunctions {
public:
    bool Bind();

    decltype(&SetEntriesInAclA) setEntriesInAcl = nullptr;
    decltype(&RegGetKeySecurity) regGetKeySecurity = nullptr;
    decltype(&RegSetKeySecurity) regSetKeySecurity = nullptr;
    decltype(&InitializeSecurityDescriptor) initializeSecurityDescriptor = nullptr;
    decltype(&SetSecurityDescriptorDacl) setSecurityDescriptorDacl = nullptr;
    decltype(&GetSecurityDescriptorDacl) getSecurityDescriptorDacl = nullptr;
    decltype(&AllocateAndInitializeSid) allocateAndInitializeSid = nullptr;
    decltype(&FreeSid) freeSid = nullptr;  // optional

private:
    template <typename F>
    bool BindOne(F& slot, const char* name) {
        slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library_.get(), name)));
        return slot != nullptr;
    }

    CriticalSection lock_;
    Library library_;
    bool bound_ = false;
};

bool SecurityFunctions::Bind() {
    CriticalSectionLock hold(lock_);
    if (bound_) return true;
    if (!library_) {
        library_.reset(LoadSystemLibrary("advapi32.dll"));
        if (!library_) return false;
    }
    bound_ = BindOne(setEntriesInAcl, "SetEntriesInAclA") &&
             BindOne(regGetKeySecurity, "RegGetKeySecurity") &&
             BindOne(regSetKeySecurity, "RegSetKeySecurity") &&
             BindOne(initializeSecurityDescriptor, "InitializeSecurityDescriptor") &&
             BindOne(setSecurityDescriptorDacl, "SetSecurityDescriptorDacl") &&
             BindOne(getSecurityDescriptorDacl, "GetSecurityDescriptorDacl") &&
             BindOne(allocateAndInitializeSid, "AllocateAndInitializeSid");
    BindOne(freeSid, "FreeSid");
    return bound_;
}

SecurityFunctions g_security;

// Reading and replacing a key's DACL, and walking its subkeys.
constexpr REGSAM kGrantAccess = READ_CONTROL | WRITE_DAC | KEY_ENUMERATE_SUB_KEYS;

class EveryoneSid {
public:
    explicit EveryoneSid(SecurityFunctions& f) : f_(f) {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        if (!f_.allocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid_))
            sid_ = nullptr;
    }
    EveryoneSid(const EveryoneSid&) = delete;
    EveryoneSid& operator=(const EveryoneSid&) = delete;
    ~EveryoneSid() { if (sid_ && f_.freeSid) f_.freeSid(sid_); }
    PSID get() const { return sid_; }

private:
    SecurityFunctions& f_;
    PSID sid_ = nullptr;
};

// A descriptor's DACL with Everyone's entries replaced by one grant of
// `rights`, inherited by what is created below, in a fresh absolute
// descriptor. The new ACL is owned by `newAcl`.
LONG MergeEveryone(const void* old, DWORD rights, SECURITY_DESCRIPTOR* out, LocalMem& newAcl) {
    SecurityFunctions& f = g_security;
    BOOL present = FALSE, defaulted = FALSE;
    PACL oldAcl = nullptr;
    if (!f.getSecurityDescriptorDacl(const_cast<void*>(old), &present, &oldAcl, &defaulted)) return LONG(GetLastError());

    EveryoneSid everyone(f);
    if (!everyone.get()) return LONG(GetLastError());
    EXPLICIT_ACCESS_A entry = {};
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = static_cast<LPSTR>(everyone.get());
    PACL merged = nullptr;
    const LONG status = LONG(f.setEntriesInAcl(1, &entry, oldAcl, &merged));
    if (status != ERROR_SUCCESS) return status;
    newAcl.reset(merged);
    if (!f.initializeSecurityDescriptor(out, SECURITY_DESCRIPTOR_REVISION) ||
        !f.setSecurityDescriptorDacl(out, TRUE, merged, FALSE))
        return LONG(GetLastError());
    return ERROR_SUCCESS;
}

LONG BuildEveryoneDescriptor(HKEY key, SECURITY_DESCRIPTOR* out, LocalMem& newAcl) {
    SecurityFunctions& f = g_security;
    DWORD needed = 0;
    LONG status = f.regGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &needed);
    if (status != ERROR_INSUFFICIENT_BUFFER) return status;
    if (needed == 0) return ERROR_BAD_LENGTH;
    std::unique_ptr<BYTE[]> old(new (std::nothrow) BYTE[needed]());
    if (!old) return ERROR_NOT_ENOUGH_MEMORY;
    status = f.regGetKeySecurity(key, DACL_SECURITY_INFORMATION, old.get(), &needed);
    if (status != ERROR_SUCCESS) return status;
    return MergeEveryone(old.get(), kEveryoneKeyRights, out, newAcl);
}

LONG ApplyDescriptor(HKEY key, SECURITY_DESCRIPTOR* descriptor, bool recursive) {
    LONG status = g_security.regSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
    if (status != ERROR_SUCCESS || !recursive) return status;
    for (DWORD index = 0;; ++index) {
        char name[MAX_PATH];
        DWORD length = sizeof(name);
        status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS) return status;
        RegKey sub;
        if (RegOpenKeyExA(key, name, REG_OPTION_OPEN_LINK, kGrantAccess | KEY_QUERY_VALUE, sub.receive()) !=
            ERROR_SUCCESS)
            continue;
        DWORD type = 0;
        if (RegQueryValueExA(sub.get(), "SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
            type == REG_LINK)
            continue;
        ApplyDescriptor(sub.get(), descriptor, true);
    }
}

}  // namespace

LONG GrantEveryoneAccess(HKEY key, bool recursive) {
    if (!IsWindowsNT()) return ERROR_SUCCESS;
    if (!g_security.Bind()) return ERROR_FILE_NOT_FOUND;
    // Writers hold only what a write needs; changing the DACL needs more.
    RegKey own;
    LONG status = RegOpenKeyExA(key, nullptr, 0, kGrantAccess, own.receive());
    if (status != ERROR_SUCCESS) return status;
    SECURITY_DESCRIPTOR descriptor;
    LocalMem newAcl;
    status = BuildEveryoneDescriptor(own.get(), &descriptor, newAcl);
    if (status != ERROR_SUCCESS) return status;
    return ApplyDescriptor(own.get(), &descriptor, recursive);
}

}  // namespace vd
