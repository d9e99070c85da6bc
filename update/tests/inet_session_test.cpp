// The client against the loopback update server (real WinINet of the prefix).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "inet_session.h"
#include "request_deadline.h"
#include "loopback_server.h"
#include "support/testing/registry_fixture.h"
#include "support/settings.h"

// While set, every allocation through operator new fails, as it would when
// the process has run out of memory.
bool g_failAllocations = false;

void* operator new(size_t size) {
    void* block = g_failAllocations ? nullptr : HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}
void operator delete(void* block) noexcept { if (block) HeapFree(GetProcessHeap(), 0, block); }
void operator delete(void* block, size_t) noexcept { if (block) HeapFree(GetProcessHeap(), 0, block); }

namespace {

using namespace vd::testing;

// Allocations fail for the lifetime of this object.
struct OutOfMemory {
    OutOfMemory() { g_failAllocations = true; }
    ~OutOfMemory() { g_failAllocations = false; }
};

class InetSessionTest : public SuiteRegistryTest {
protected:
    void SetUp() override {
        SuiteRegistryTest::SetUp();
        ASSERT_NE(ServerPort(), 0u) << "the update_server fixture is not running";
        DWORD connected = 1;
        vd::WriteAgentProtected("Update", "AssumeConnected", REG_DWORD, &connected, sizeof(connected));
        WriteScenario("{}");
        ClearRequests();
    }
    // One exchange; the body (or "") and the result.
    DWORD Exchange(const std::string& url, const char* method, std::string* body,
                   const std::vector<std::pair<const char*, const char*>>& fields = {}) {
        vd::InetSession session;
        EXPECT_EQ(session.Open(url.c_str()), 0u);
        for (const auto& f : fields) session.AddField(f.first, f.second);
        char* response = nullptr;
        const DWORD result = session.Send(method, &response);
        *body = response ? response : "";
        if (!result) EXPECT_NE(response, nullptr);
        else EXPECT_EQ(response, nullptr);
        free(response);
        return result;
    }
};

TEST_F(InetSessionTest, PostEscapesSpacesAndKeepsAmpersands) {
    // Wine's URL canonicalisation escapes "&" as %26, which Windows leaves as it is.
    const std::string sent = OnWineElse("OS=4&Name=two%20words&Pair=a%26b=c&Empty=",
                                        "OS=4&Name=two%20words&Pair=a&b=c&Empty=");
    std::string body;
    ASSERT_EQ(Exchange(ServerUrl("/apps/agent/en-us/agent4/chkupd.asp"), "post", &body,
                       {{"OS", "4"}, {"Name", "two words"}, {"Pair", "a&b=c"}, {"Empty", nullptr}, {nullptr, "x"}}),
              0u);
    EXPECT_EQ(body, "Status=1\n");
    const auto lines = RequestLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"method\": \"POST\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"body\": \"" + sent + "\""), std::string::npos) << lines[0];
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog",
                                  "GET-url: '/apps/agent/en-us/agent4/chkupd.asp' GET-PostData: '" + sent + "'"));
}

TEST_F(InetSessionTest, GetPlacesFieldsAfterTheRightSeparator) {
    struct Row { const char* path; const char* query; };
    const Row rows[] = {{"/files/a", "Id=1&Lang=en"}, {"/files/a?v=2", "v=2&Id=1&Lang=en"}};
    WriteScenario(R"({"files": {"/files/a": "A=1\n"}})");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ClearRequests();
        std::string body;
        ASSERT_EQ(Exchange(ServerUrl(row.path), nullptr, &body, {{"Id", "1"}, {"Lang", "en"}}), 0u);
        EXPECT_EQ(body, "A=1\n");
        const auto lines = RequestLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(std::string("\"query\": \"") + row.query + "\""), std::string::npos) << lines[0];
        EXPECT_TRUE(ResultLogContains("Update\\ResultLog", std::string("POST: '") + row.path +
                                                               (strchr(row.path, '?') ? "&" : "?") + "Id=1&Lang=en'"));
    }
}

TEST_F(InetSessionTest, BodiesAroundTheFirstBufferSizeArriveWhole) {
    for (unsigned size : {0u, 1u, 20479u, 20480u, 100000u}) {
        SCOPED_TRACE(size);
        std::string body;
        ASSERT_EQ(Exchange(ServerUrl("/body/" + std::to_string(size)), "GET", &body), 0u);
        EXPECT_EQ(body.size(), size);
    }
}

TEST_F(InetSessionTest, FailuresGiveNoBody) {
    struct Row { std::string url; DWORD expected; };
    const Row rows[] = {
        {ServerUrl("/code/404"), ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {ServerUrl("/code/500"), ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {ServerUrl("/body/" + std::to_string(5u << 20)), 223},  // over the 4 MiB ceiling
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        std::string body;
        EXPECT_EQ(Exchange(row.url, "POST", &body, {{"A", "1"}}), row.expected);
    }
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog", "ERROR!  Response body over 4194304 bytes refused; URL: /body/5242880"));
}

TEST_F(InetSessionTest, HttpsUrlNeverSendsPlainText) {
    std::string body;
    EXPECT_NE(Exchange("https://127.0.0.1:" + std::to_string(ServerPort()) + "/body/3", "POST", &body, {{"A", "1"}}), 0u);
    EXPECT_TRUE(RequestLines().empty()) << "the plain server must not have understood a request";
}

TEST_F(InetSessionTest, RefusesWithoutConnectionOrHandle) {
    DWORD notConnected = 0;
    vd::WriteAgentProtected("Update", "AssumeConnected", REG_DWORD, &notConnected, sizeof(notConnected));
    vd::InetSession session;
    EXPECT_EQ(session.Open(ServerUrl("/body/1").c_str()), DWORD(ERROR_NOT_CONNECTED));
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog", "IsConnected failed. LastErr: "));
    char* response = nullptr;
    EXPECT_EQ(session.Send("POST", &response), DWORD(ERROR_INVALID_ACCESS));
    EXPECT_EQ(response, nullptr);
}

TEST_F(InetSessionTest, OutOfMemoryIsReportedNeverThrown) {
    vd::InetSession session;
    ASSERT_EQ(session.Open(ServerUrl("/apps/agent/en-us/agent4/chkupd.asp").c_str()), 0u);
    int first = -1, later = -1;
    DWORD sent = 0;
    char* response = nullptr;
    {
        OutOfMemory noMemory;
        first = session.AddField("A", "1");  // the field list cannot be created
    }
    EXPECT_EQ(first, 14);
    EXPECT_EQ(session.AddField("B", "2"), 1);
    {
        OutOfMemory noMemory;
        later = session.AddField("C", "3");
        sent = session.Send("POST", &response);
    }
    EXPECT_EQ(later, 0);
    EXPECT_EQ(sent, 14u);
    EXPECT_EQ(response, nullptr);
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog", "MemoryError LastErr: 14"));
}

TEST_F(InetSessionTest, RequestsEndAtTheirDeadline) {
    const DWORD seconds = 3;
    vd::WriteAgentProtected("Update", "RequestDeadline", REG_DWORD, &seconds, sizeof(seconds));
    WriteScenario(R"({"hostile": {"/drip": "endless"}})");
    std::string body;
    const DWORD started = GetTickCount();
    EXPECT_EQ(Exchange(ServerUrl("/drip"), "GET", &body), DWORD(ERROR_INTERNET_TIMEOUT));
    const DWORD elapsed = GetTickCount() - started;
    EXPECT_GE(elapsed, 2900u);
    EXPECT_LT(elapsed, 8000u);
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog", "ERROR!  Request over its deadline of 3 seconds; URL: /drip"));
}

TEST(RequestDeadline, StoredSecondsAreHeldToASaneRange) {
    struct Row { DWORD stored; DWORD used; };
    const Row rows[] = {{0, 3}, {1, 3}, {3, 3}, {60, 60}, {600, 600}, {601, 600}, {0xFFFFFFFF, 600}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(vd::ClampRequestDeadline(row.stored), row.used);
    }
}

}  // namespace
