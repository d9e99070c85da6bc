#pragma once
// Tests that touch the suite's registry tree start and end without it.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

namespace vd::testing {

inline void DeleteSuiteTree() {
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet");
}

class SuiteRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteSuiteTree(); }
    void TearDown() override { DeleteSuiteTree(); }
};

}  // namespace vd::testing
