#include "support/settings.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "support/owners.h"
#include "support/testing/registry_fixture.h"

// Counts our own heap allocations, to show that protected reads of small
// values need none.
static std::atomic<int> g_allocations{0};
void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace {

using vd::testing::SuiteRegistryTest;
const char kAppsKey[] = "SOFTWARE\\VandrelNet\\Agent\\Apps\\KDR";

class Settings : public SuiteRegistryTest {};

TEST_F(Settings, ProtectedStringRoundTripsAndIsStoredAsBlob) {
    const char text[] = "C:\\PROGRA~1\\VANDRE~1\\kdr.exe";
    ASSERT_EQ(0, vd::WriteAgentProtected("Apps\\KDR", "Path", REG_SZ, text, sizeof(text)));
    char back[64] = {};
    DWORD size = sizeof(back);
    ASSERT_EQ(0, vd::ReadAgentProtected("Apps\\KDR", "Path", REG_SZ, back, &size));
    EXPECT_EQ(size, sizeof(text));
    EXPECT_STREQ(back, text);

    BYTE raw[128];
    DWORD rawType = 0, rawSize = sizeof(raw);
    ASSERT_EQ(0, vd::ReadSetting(HKEY_LOCAL_MACHINE, kAppsKey, "Path", &rawType, raw, &rawSize, 0));
    EXPECT_EQ(rawType, DWORD(REG_BINARY));
    EXPECT_EQ(rawSize, sizeof(text) + 32);
    EXPECT_EQ(0, memcmp(raw, "VDRG\x01\0\0\0", 8));
}

TEST_F(Settings, ReadErrorsAndTypeChecks) {
    const char text[] = "plain";
    ASSERT_EQ(0, vd::WriteSetting(HKEY_LOCAL_MACHINE, vd::kAgentKeyPath, "Plain", REG_SZ, text, sizeof(text), 0));
    const DWORD number = 7;
    ASSERT_EQ(0, vd::WriteAgentProtected(nullptr, "Number", REG_DWORD, &number, sizeof(number)));

    struct Row { const char* name; DWORD flags; DWORD expectedType; bool withSize; LONG expected; };
    const Row rows[] = {
        {"Plain", 0, REG_DWORD, true, ERROR_INVALID_DATATYPE},
        {"Plain", 0, 0, true, ERROR_SUCCESS},
        {"Plain", vd::SETTING_PROTECTED, 0, true, ERROR_INVALID_DATA},   // not a blob
        {"Number", vd::SETTING_PROTECTED, REG_SZ, true, ERROR_INVALID_DATATYPE},
        {"Number", vd::SETTING_PROTECTED, REG_DWORD, true, ERROR_SUCCESS},
        {"Number", vd::SETTING_PROTECTED, 0, false, ERROR_INVALID_PARAMETER},  // no type, no size
        {"Missing", 0, 0, true, ERROR_FILE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BYTE data[64];
        DWORD size = sizeof(data);
        DWORD* sizeOut = row.withSize ? &size : nullptr;
        const LONG result = (row.flags & vd::SETTING_PROTECTED)
            ? (row.withSize ? vd::ReadAgentProtected(nullptr, row.name, row.expectedType, data, sizeOut)
                            : vd::ReadSetting(HKEY_LOCAL_MACHINE, vd::kAgentKeyPath, row.name, nullptr,
                                              data, nullptr, vd::SETTING_PROTECTED))
            : vd::ReadAgentSetting(nullptr, row.name, row.expectedType, data, sizeOut);
        EXPECT_EQ(row.expected, result);
    }
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, vd::ReadAgentSetting("NoSuchKey", "Plain", 0, nullptr, nullptr));
}

TEST_F(Settings, ProtectedSizeQueryAndTooSmallBuffer) {
    const char text[] = "abcdefgh";
    ASSERT_EQ(0, vd::WriteAgentProtected(nullptr, "Text", REG_SZ, text, sizeof(text)));
    DWORD size = 0;
    EXPECT_EQ(0, vd::ReadAgentProtected(nullptr, "Text", 0, nullptr, &size));
    EXPECT_EQ(size, sizeof(text));
    char small[sizeof(text) - 1];
    size = sizeof(small);
    EXPECT_EQ(ERROR_MORE_DATA, vd::ReadAgentProtected(nullptr, "Text", 0, small, &size));
    EXPECT_EQ(size, sizeof(text));
}

TEST_F(Settings, WritesOfNothingAndFailedWritesKeepTheOldValue) {
    const char text[] = "keep me";
    ASSERT_EQ(0, vd::WriteAgentProtected(nullptr, "Keep", REG_SZ, text, sizeof(text)));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, vd::WriteAgentProtected(nullptr, "Keep", REG_SZ, text, 0));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, vd::WriteAgentProtected(nullptr, "Keep", REG_SZ, nullptr, 4));
    char back[16];
    ASSERT_EQ(0, vd::ReadAgentProtectedString(nullptr, "Keep", back, sizeof(back)));
    EXPECT_STREQ(back, text);
}

TEST_F(Settings, UnopenedKeyReportsInvalidHandle) {
    vd::SettingsKey key;
    DWORD size = 0;
    EXPECT_EQ(ERROR_INVALID_HANDLE, key.Query("x", nullptr, nullptr, &size, 0));
    EXPECT_EQ(ERROR_INVALID_HANDLE, key.Set("x", REG_SZ, "a", 2, 0));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet\\Nothing", KEY_READ));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Query("x", nullptr, nullptr, &size, 0));
}

// At most two registry reads and no heap for blobs up to 500 bytes: a value
// whose blob is exactly 500 bytes is read without allocating, one byte more
// takes the second read into an allocated buffer.
TEST_F(Settings, ProtectedReadOfSmallValuesNeedsNoHeap) {
    struct Row { DWORD plainSize; int allocations; };
    const Row rows[] = {{400, 0}, {468, 0}, {469, 1}, {4000, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.plainSize);
        std::string plain(row.plainSize, 'q');
        ASSERT_EQ(0, vd::WriteAgentProtected(nullptr, "Sized", REG_BINARY, plain.data(), row.plainSize));
        static char back[4096];
        DWORD size = sizeof(back);
        const int before = g_allocations.load();
        ASSERT_EQ(0, vd::ReadAgentProtected(nullptr, "Sized", REG_BINARY, back, &size));
        EXPECT_EQ(row.allocations, g_allocations.load() - before);
        EXPECT_EQ(0, memcmp(back, plain.data(), row.plainSize));
    }
}

struct EveryoneGrant {
    bool found = false;
    DWORD mask = 0;
    BYTE flags = 0;
};

// Everyone's allow entry in the key's DACL, as written (Wine checks no access,
// so what a user may do is read from the descriptor).
EveryoneGrant EveryoneEntry(const char* path) {
    EveryoneGrant grant;
    vd::RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.receive()) != ERROR_SUCCESS) return grant;
    BYTE buffer[4096];
    DWORD size = sizeof(buffer);
    if (RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, buffer, &size) != ERROR_SUCCESS) return grant;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(buffer, &present, &acl, &defaulted) || !present || !acl) return grant;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(acl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
            !EqualSid(&ace->SidStart, everyone))
            continue;
        EXPECT_FALSE(grant.found) << path << ": one entry for Everyone";
        grant = {true, ace->Mask, ace->Header.AceFlags};
    }
    FreeSid(everyone);
    return grant;
}

// The grant an earlier version wrote: full control.
void GrantFullControl(const char* path) {
    vd::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, READ_CONTROL | WRITE_DAC, key.receive()));
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    EXPLICIT_ACCESS_A entry = {};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = CONTAINER_INHERIT_ACE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.ptstrName = static_cast<LPSTR>(everyone);
    PACL acl = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetEntriesInAclA(1, &entry, nullptr, &acl));
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor));
    LocalFree(acl);
    FreeSid(everyone);
}

TEST_F(Settings, GrantFlagsGiveEveryoneWhatUnprivilegedWritesNeedAndNoMore) {
    const char parent[] = "SOFTWARE\\VandrelNet\\Agent\\Grant";
    const char child[] = "SOFTWARE\\VandrelNet\\Agent\\Grant\\Child";
    const DWORD one = 1;
    // Existing key, grant-if-new: security stays as it was.
    ASSERT_EQ(0, vd::WriteSetting(HKEY_LOCAL_MACHINE, child, "v", REG_DWORD, &one, 4, 0));
    ASSERT_FALSE(EveryoneEntry(parent).found);
    ASSERT_EQ(0, vd::WriteSetting(HKEY_LOCAL_MACHINE, parent, "v", REG_DWORD, &one, 4, vd::SETTING_GRANT_IF_NEW));
    EXPECT_FALSE(EveryoneEntry(parent).found);
    // Grant-always on the existing key reaches its subkeys too, and narrows
    // the full control an earlier grant gave.
    GrantFullControl(child);
    ASSERT_EQ(0, vd::WriteSetting(HKEY_LOCAL_MACHINE, parent, "v", REG_DWORD, &one, 4, vd::SETTING_GRANT_ALWAYS));
    // A new key with grant-if-new.
    const char fresh[] = "SOFTWARE\\VandrelNet\\Agent\\Fresh";
    ASSERT_EQ(0, vd::WriteSetting(HKEY_LOCAL_MACHINE, fresh, "v", REG_DWORD, &one, 4, vd::SETTING_GRANT_IF_NEW));

    // No subkeys: Setup creates every key, and a user's own subkey could
    // hold a registry link that elevated code would follow.
    const DWORD wanted = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | READ_CONTROL;
    for (const char* path : {parent, child, fresh}) {
        SCOPED_TRACE(path);
        const EveryoneGrant grant = EveryoneEntry(path);
        ASSERT_TRUE(grant.found);
        EXPECT_EQ(wanted, grant.mask) << std::hex << grant.mask;
        EXPECT_EQ(0u, grant.mask & (WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_ALL | GENERIC_WRITE));
        EXPECT_TRUE(grant.flags & CONTAINER_INHERIT_ACE) << "keys created below inherit it";
        // Writes after the grant keep the stored format.
        const char text[] = "user";
        EXPECT_EQ(0, vd::WriteAgentProtected(path + strlen("SOFTWARE\\VandrelNet\\Agent\\"), "ByUser", REG_SZ,
                                             text, sizeof text));
        char back[16] = "";
        EXPECT_EQ(0, vd::ReadAgentProtectedString(path + strlen("SOFTWARE\\VandrelNet\\Agent\\"), "ByUser", back,
                                                  sizeof back));
        EXPECT_STREQ(text, back);
    }
}

TEST(ModuleDirectory, ShortFormWithoutTrailingBackslash) {
    DWORD size = 1;
    char tiny[1];
    EXPECT_EQ(1, vd::ModuleDirectory(tiny, &size));
    EXPECT_GT(size, 1u);
    char dir[MAX_PATH];
    size = sizeof(dir);
    ASSERT_EQ(0, vd::ModuleDirectory(dir, &size));
    EXPECT_EQ(size, strlen(dir) + 1);
    EXPECT_NE(dir[strlen(dir) - 1], '\\');
    EXPECT_EQ(nullptr, strchr(dir, ' '));
}

}  // namespace
