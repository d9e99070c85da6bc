#include <gtest/gtest.h>

#include "adf/brand_prefix.h"

TEST(StripBrandPrefix, RemovesOneBrandWordAndOneBlank) {
    struct Row { const char* name; const char* expected; };
    const Row rows[] = {
        {"VandrelNet Shield", "Shield"},
        {"Vandrel  Shield", " Shield"},      // only one blank goes
        {"Vandrel Shield", "Shield"},
        {"VandrelNetShield", "Shield"},      // no blank needed
        {"VandrelNet", ""},
        {"vandrelnet Shield", "vandrelnet Shield"},  // the brand is matched exactly
        {"Shield Vandrel", "Shield Vandrel"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vd::adf::StripBrandPrefix(row.name), row.expected);
    }
}
