#pragma once
// Tests that touch the suite's registry tree start and end without it.
#include <gtest/gtest.h>

#include "testkit.h"

namespace vd::testing {

class SuiteRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteSuiteTree(); }
    void TearDown() override { DeleteSuiteTree(); }
};

}  // namespace vd::testing
