#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "field_text.h"
#include "inet_response.h"
#include "response_buffer.h"

namespace {

std::vector<std::string> g_lines;
void Capture(const char* line) { g_lines.push_back(line); }

vd::InetResponse* Respond(const char* body) {
    vd::InetResponse* response = nullptr;
    EXPECT_EQ(vd::InetResponse::Create(strdup(body), &response, Capture), 0u);
    return response;
}

TEST(BodyBuffer, GrowsInStepsAndKeepsRoomForTheTerminator) {
    struct Row { size_t bodySize; size_t capacity; };
    const Row rows[] = {{1, 20480}, {20478, 20480}, {20479, 20480}, {20480, 40960}, {40959, 40960}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bodySize);
        vd::BodyBuffer buffer;
        const std::string body(row.bodySize, 'x');
        for (size_t at = 0; at < body.size(); at += 1024)
            ASSERT_EQ(buffer.Append(body.data() + at, std::min<size_t>(1024, body.size() - at)), 0u);
        EXPECT_EQ(buffer.capacity(), row.capacity);
        char* text = buffer.Finish();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(strlen(text), row.bodySize);
        free(text);
    }
}

// Allows this many allocations, then fails every one.
size_t g_allocationsLeft = 0;
void* LimitedRealloc(void* block, size_t size) {
    if (g_allocationsLeft == 0) return nullptr;
    --g_allocationsLeft;
    return realloc(block, size);
}

TEST(BodyBuffer, FailedAllocationIsOutOfMemory) {
    struct Row { size_t allowed; size_t bodySize; };
    const Row rows[] = {{0, 1}, {1, 20480}};  // the first buffer, then its growth
    for (const Row& row : rows) {
        SCOPED_TRACE(row.allowed);
        g_allocationsLeft = row.allowed;
        vd::BodyBuffer buffer(LimitedRealloc);
        const std::string body(row.bodySize, 'x');
        uint32_t result = 0;
        for (size_t at = 0; at < body.size() && result == 0; at += 1024)
            result = buffer.Append(body.data() + at, std::min<size_t>(1024, body.size() - at));
        EXPECT_EQ(result, 14u);  // ERROR_OUTOFMEMORY
    }
}

TEST(BodyBuffer, RefusesBodiesOverTheCeiling) {
    vd::BodyBuffer buffer;
    const std::string piece(1024, 'x');
    size_t appended = 0;
    uint32_t result = 0;
    while (appended <= vd::kBodyLimit && (result = buffer.Append(piece.data(), piece.size())) == 0)
        appended += piece.size();
    EXPECT_EQ(result, vd::kErrBodyTooLarge);
    EXPECT_EQ(appended, vd::kBodyLimit);
}

TEST(FieldText, FormatsJoinsAndPlacesGetFields) {
    struct Row { const char* name; const char* value; bool stored; const char* text; };
    const Row rows[] = {
        {"OS", "4", true, "OS=4"},
        {"ManualMode", nullptr, true, "ManualMode="},
        {"", "raw&text", true, "raw&text"},
        {nullptr, "ignored", false, ""},
    };
    std::vector<std::string> fields;
    for (const Row& row : rows) {
        std::string field;
        EXPECT_EQ(vd::FormatField(row.name, row.value, &field), row.stored) << row.text;
        if (row.stored) {
            EXPECT_EQ(field, row.text);
            fields.push_back(field);
        }
    }
    EXPECT_EQ(vd::JoinFields(fields), "OS=4&ManualMode=&raw&text");
    EXPECT_EQ(vd::GetTarget("/news.asp", "a=1&b=2"), "/news.asp?a=1&b=2");
    EXPECT_EQ(vd::GetTarget("/news.asp?lang=en", "a=1"), "/news.asp?lang=en&a=1");
}

TEST(InetResponse, FindsTagsOnlyAtLineStarts) {
    struct Row { const char* body; const char* tag; size_t size; const char* expected; size_t errorLines; };
    const std::string fifty(50, 'v');
    const std::string fortyNine(49, 'v');
    const std::string longBody = "Status=" + fifty + "\n";
    const std::string fitBody = "Status=" + fortyNine + "\n";
    const Row rows[] = {
        {"Status=0\n", "Status", 50, "0", 0},
        {"Status=0x\r\n", "Status", 50, "0x\r", 0},           // a carriage return belongs to the value
        {"Status=0", "Status", 50, nullptr, 0},               // no line feed after the value
        {"AlertStatus=1\nStatus=0\n", "Status", 50, "0", 1},  // the occurrence inside AlertStatus is logged
        {"AlertStatus=1\n", "Status", 50, nullptr, 1},
        {"Status\nStatus=1\n", "Status", 50, nullptr, 0},     // a name without "=" ends the search
        {"Status=\n", "Status", 50, nullptr, 0},              // empty value
        {"status=1\n", "Status", 50, nullptr, 0},             // names are case-sensitive
        {longBody.c_str(), "Status", 50, nullptr, 0},         // 50 characters do not fit in 50 bytes
        {fitBody.c_str(), "Status", 50, fortyNine.c_str(), 0},
        {"A=1\nBkgndUpdUrl=http://127.0.0.1/x\n", "BkgndUpdUrl", 2084, "http://127.0.0.1/x", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        g_lines.clear();
        vd::InetResponse* response = Respond(row.body);
        char buffer[2084];
        strcpy(buffer, "unchanged");
        const int found = response->GetTag(row.tag, buffer, row.size, '\n');
        EXPECT_EQ(found, row.expected ? 1 : 0);
        EXPECT_STREQ(buffer, row.expected ? row.expected : "unchanged");
        ASSERT_EQ(g_lines.size(), row.errorLines);
        if (row.errorLines) {
            EXPECT_EQ(g_lines[0], "ERROR! Alert tag 'Status' not found or previous response tag's line break was "
                                  "missing.  Verify + Chr(10) appended.");
        }
        EXPECT_EQ(response->Release(), 0);
    }
}

TEST(InetResponse, SharedByReferenceAndReadSequentially) {
    vd::InetResponse* response = Respond("Title=News\nBody=Text\n");
    EXPECT_EQ(response->AddRef(), 2);
    EXPECT_EQ(response->Release(), 1);
    char name[32];
    ASSERT_EQ(response->ReadName(name, sizeof(name)), 1);
    EXPECT_STREQ(name, "Title");
    ASSERT_EQ(response->ReadName(name, sizeof(name)), 1);
    EXPECT_STREQ(name, "News\nBody");
    EXPECT_EQ(response->ReadName(name, sizeof(name)), 0);
    EXPECT_EQ(response->Release(), 0);
}

}  // namespace
