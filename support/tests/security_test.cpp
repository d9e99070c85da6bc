#include "support/security.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include "support/owners.h"

namespace {

TEST(Security, NullDaclOpensAKernelObjectToEveryone) {
    EXPECT_TRUE(vd::IsWindowsNT());
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), vd::GrantNullDacl(nullptr));
    vd::Handle semaphore(CreateSemaphoreA(nullptr, 1, 1, "vd_security_test_semaphore"));
    ASSERT_TRUE(semaphore);
    ASSERT_EQ(DWORD(ERROR_SUCCESS), vd::GrantNullDacl(semaphore.get()));
    PACL dacl = reinterpret_cast<PACL>(1);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), GetSecurityInfo(semaphore.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                                    nullptr, nullptr, &dacl, nullptr, &descriptor));
    EXPECT_EQ(nullptr, dacl);
    LocalFree(descriptor);
}

}  // namespace
