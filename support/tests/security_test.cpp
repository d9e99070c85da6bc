#include "support/security.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include "support/grant_access.h"
#include "support/owners.h"
#include "support/testing/testkit.h"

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

TEST(Security, FileGrantReachesEverythingAlreadyInAFolder) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string folder = std::string(temp) + "vd-file-grant";
    vd::testing::RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
    const std::string paths[] = {folder, folder + "\\a.txt", folder + "\\sub", folder + "\\sub\\b.txt"};
    for (const std::string& file : {paths[1], paths[3]})
        vd::Handle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    for (const std::string& path : paths) EXPECT_FALSE(vd::testing::EveryoneMayWrite(path)) << path << " before";
    EXPECT_EQ(ERROR_SUCCESS, vd::GrantEveryoneFileAccess(folder.c_str()));
    for (const std::string& path : paths) EXPECT_TRUE(vd::testing::EveryoneMayWrite(path)) << path;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, vd::GrantEveryoneFileAccess(nullptr));
    EXPECT_NE(ERROR_SUCCESS, vd::GrantEveryoneFileAccess((folder + "\\missing").c_str()));
    vd::testing::RemoveTree(folder);
}

}  // namespace
