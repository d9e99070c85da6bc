/*
 * Table-driven checks of the host allow-list, the old-browser user-agent test and the
 * case-insensitive mapping of app ids to categories.
 */
#include <gtest/gtest.h>

#include "domain_rule.h"
#include "index_types.h"

namespace vd::secindex {
namespace {

// Only the suite's own hosts and their subdomains pass; the bare name under a two-label country
// suffix needs one more label in front, and look-alikes, trailing dots, case changes, empty and
// null hosts all fail.
TEST(DomainRule, AllowsOnlyTheSuitesSites) {
    struct Row { const char* host; bool allowed; };
    const Row rows[] = {
        {"vandrelnet.com", true},
        {"www.vandrelnet.com", true},
        {"a.b.vandrel.com", true},
        {"www.vandrelnet.co.uk", true},
        {"vandrelnet.co.uk", false},          // the bare three-label name
        {"evilvandrelnet.com", false},        // look-alike suffix
        {"vandrelnet.com.evil.org", false},
        {"www.evil-vandrelnet.co.uk", false},
        {"www.VandrelNet.com", false},        // exact, case-sensitive
        {"www.vandrelnet.com.", false},
        {"localhost", false},
        {"", false},
        {nullptr, false},
    };
    // The streamed host names the failing row, with a null host shown as (null).
    for (const Row& row : rows) EXPECT_EQ(row.allowed, HostPassesDomainRule(row.host)) << (row.host ? row.host : "(null)");
}

TEST(DomainRule, OldBrowserAgents) {
    EXPECT_TRUE(IsOldBrowserAgent("Mozilla/2.0 (compatible; MSIE 3.02; Windows 95)"));
    EXPECT_FALSE(IsOldBrowserAgent("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
    EXPECT_FALSE(IsOldBrowserAgent("Wine"));
    EXPECT_FALSE(IsOldBrowserAgent(nullptr));
}

TEST(AppIds, CompareWithoutCase) {
    Category category = kAntivirus;
    EXPECT_TRUE(CategoryOfAppId("twl", &category));
    EXPECT_EQ(kFirewall, category);
    EXPECT_TRUE(CategoryOfAppId("GxE", &category));
    EXPECT_EQ(kAntispam, category);
    // A trailing space makes the id unknown, so ids are compared as given and not trimmed.
    EXPECT_FALSE(CategoryOfAppId("twl ", &category));
    EXPECT_FALSE(CategoryOfAppId("", &category));
    EXPECT_FALSE(CategoryOfAppId(nullptr, &category));
}

}  // namespace
}  // namespace vd::secindex
