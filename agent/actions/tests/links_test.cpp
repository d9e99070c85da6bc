#include "links.h"

#include <gtest/gtest.h>

namespace {

using namespace vd::actions;

TEST(RegistryLink, ParsesKeyValueAndKind) {
    struct Row { const char* text; bool ok; const char* key; const char* value; bool isProtected; };
    const Row rows[] = {
        {"$REG$KEY=SOFTWARE\\VandrelNet\\Agent\\Links:OBFSENTRY=Store", true,
         "SOFTWARE\\VandrelNet\\Agent\\Links", "Store", true},
        {"$REG$KEY=SOFTWARE\\Vendor:NAME=Home", true, "SOFTWARE\\Vendor", "Home", false},
        {"$REG$ KEY =SOFTWARE\\Vendor:x NAME =Home Page", true, "SOFTWARE\\Vendor", "Home Page", false},
        {"$REG$KEY=SOFTWARE\\Vendor:NAME=", true, "SOFTWARE\\Vendor", "", false},
        {"$REG$key=SOFTWARE\\Vendor:NAME=Home", false, "", "", false},      // words are case-sensitive
        {"$REG$KEY=SOFTWARE\\Vendor:VALUE=Home", false, "", "", false},     // neither value word
        {"$REG$KEY=SOFTWARE\\Vendor", false, "", "", false},                // no ":" after the key
        {"$REG$KEY SOFTWARE", false, "", "", false},                        // no "="
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        RegistryLink link;
        ASSERT_EQ(row.ok, ParseRegistryLink(row.text, &link));
        if (!row.ok) continue;
        EXPECT_EQ(row.key, link.keyPath);
        EXPECT_EQ(row.value, link.valueName);
        EXPECT_EQ(row.isProtected, link.protectedValue);
    }
}

TEST(OpenableLink, OnlyWebAndMailAddresses) {
    struct Row { const char* link; bool openable; };
    const Row rows[] = {
        {"http://127.0.0.1/store", true},
        {"HTTPS://example.invalid/", true},
        {"mailto:support@example.invalid", true},
        {"", false},
        {"C:\\Windows\\system32\\cmd.exe", false},
        {"file:///C:/evil.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"calc.exe", false},
        {"javascript:alert(1)", false},
        {"http:", false},
        {"http://host/\r\nsecond", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(row.openable, IsOpenableLink(row.link));
    }
}

TEST(HandlerStartRequest, SplitsClassAndArguments) {
    struct Row { const char* request; bool ok; const char* classId; const char* arguments; };
    const Row rows[] = {
        {"{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17} /scan", true, "{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}", " /scan"},
        {"{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}", true, "{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}", ""},
        {"{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17", false, "", ""},
        {"3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}", false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        HandlerStartRequest request;
        ASSERT_EQ(row.ok, ParseHandlerStartRequest(row.request, &request));
        if (!row.ok) continue;
        EXPECT_EQ(row.classId, request.classId);
        EXPECT_EQ(row.arguments, request.arguments);
    }
}

}  // namespace
