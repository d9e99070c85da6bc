#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inet_response.h"
#include "server_answer.h"

namespace {

using vd::ServerAnswer;

// The answer as each check reads it: [0] the alert check's, [1] an update check's.
std::vector<ServerAnswer> ReadBoth(const std::string& body) {
    vd::InetResponse* response = nullptr;
    EXPECT_EQ(vd::InetResponse::Create(strdup(body.c_str()), &response), 0u);
    std::vector<ServerAnswer> answers = {vd::ReadAlertAnswer(*response), vd::ReadUpdateAnswer(*response)};
    response->Release();
    return answers;
}

TEST(ServerAnswer, EachTagIsReadWithItsBuffer) {
    const std::string n49(49, '0'), n50(50, '0'), n99(99, '9'), n100(100, '9'), n63(63, '1'), n64(64, '1');
    struct Row {
        std::string body;
        std::string ServerAnswer::*field;
        std::string alert, update;  // the value each check reads
    };
    const Row rows[] = {
        {"Status=0\n", &ServerAnswer::status, "0", "0"},
        {"Status=0", &ServerAnswer::status, "", ""},  // no line feed after the value
        {"Status=\n", &ServerAnswer::status, "", ""},
        {"Status=" + n49 + "\n", &ServerAnswer::status, n49, n49},
        {"Status=" + n50 + "\n", &ServerAnswer::status, n50, ""},  // an update check's buffer is 50
        {"AlertStatus=1\nStatus=0\n", &ServerAnswer::status, "0", "0"},
        {"StatusCode=1\nStatus=0\n", &ServerAnswer::status, "", ""},  // the first line-start name decides
        {"AlertTitle=First\nAlertTitle=Second\n", &ServerAnswer::title, "First", "First"},
        {"AlertDesc=Line\r\n", &ServerAnswer::description, "Line\r", "Line\r"},
        {"Width=" + n99 + "\n", &ServerAnswer::width, n99, n99},
        {"Width=" + n100 + "\n", &ServerAnswer::width, "", ""},
        {"AlertWindow=" + n63 + "\n", &ServerAnswer::alertWindow, n63, ""},  // alert answers only
        {"AlertWindow=" + n64 + "\n", &ServerAnswer::alertWindow, "", ""},
        {"EventID=EV-7\n", &ServerAnswer::eventId, "EV-7", ""},
        {"RespType=0\n", &ServerAnswer::respType, "", "0"},  // update answers only
        {"RespData=http://127.0.0.1/page\n", &ServerAnswer::respData, "", "http://127.0.0.1/page"},
        {"BkgndUpdUrl=http://127.0.0.1/kdr.exe\n", &ServerAnswer::packageUrl, "", "http://127.0.0.1/kdr.exe"},
        {"BkgndUpdUrl=" + std::string(2084, 'x') + "\n", &ServerAnswer::packageUrl, "", ""},
        {"MoreDetailsUrl=" + std::string(2083, 'x') + "\n", &ServerAnswer::moreDetailsUrl, std::string(2083, 'x'),
         std::string(2083, 'x')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body.substr(0, 60));
        const std::vector<ServerAnswer> answers = ReadBoth(row.body);
        EXPECT_EQ(answers[0].*row.field, row.alert);
        EXPECT_EQ(answers[1].*row.field, row.update);
    }
}

TEST(ServerAnswer, LinkTextsAreConsecutiveAndLimited) {
    struct Row { std::string body; std::vector<std::string> texts; };
    std::string many;
    for (int n = 1; n <= 12; ++n) many += "ActionText" + std::to_string(n) + "=t" + std::to_string(n) + "\n";
    const Row rows[] = {
        {"ActionText1=Read more\nActionText2=Get the fix\nActionText4=never reached\n", {"Read more", "Get the fix"}},
        {"ActionText2=no first link\n", {}},
        {"ActionText1=\nActionText2=b\n", {}},  // an empty text ends the links
        {many, {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body.substr(0, 60));
        for (const ServerAnswer& answer : ReadBoth(row.body)) EXPECT_EQ(answer.actionTexts, row.texts);
    }
}

// A click reads "ActionURL<n>" with a buffer of 2048, the page it opens with
// one of 1024: a longer address is a link whose page is not shown.
TEST(ServerAnswer, LinkAddressesAndPages) {
    const std::string long1500 = "http://127.0.0.1/" + std::string(1483, 'p');
    const ServerAnswer answer = ReadBoth("AlertURL=http://127.0.0.1/alert\nActionURL1=http://127.0.0.1/one\n"
                                         "ActionURL2=" + long1500 + "\nActionURL5004=$REMINDLATER$\n"
                                         "ActionURL11=http://127.0.0.1/eleven\n")[0];
    struct Row { long link; std::string action, page; };
    const Row rows[] = {
        {-1, "", "http://127.0.0.1/alert"},
        {1, "http://127.0.0.1/one", "http://127.0.0.1/one"},
        {2, long1500, ""},
        {3, "", ""},
        {5004, "$REMINDLATER$", "$REMINDLATER$"},
        {11, "", ""},  // no link of an answer has this number
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(answer.ActionUrl(row.link), row.action);
        EXPECT_EQ(answer.PageOfLink(row.link), row.page);
    }
    EXPECT_EQ(ReadBoth("ActionURL10=http://x/\nActionURL1=http://y/\n")[0].ActionUrl(1), "")
        << "the reader stops at the first line-start name that begins with the tag";
}

}  // namespace
