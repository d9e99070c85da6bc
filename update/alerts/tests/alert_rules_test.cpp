#include <gtest/gtest.h>

#include "update/alerts/alert_rules.h"

namespace vd::alerts {
namespace {

TEST(AlertRules, OnlyWebAddressesAreOpened) {
    struct Row { const char* url; bool opened; };
    const Row rows[] = {
        {"http://www.vandrelnet.com/alert.htm", true},
        {"HTTPS://127.0.0.1:8080/x?y=1", true},
        {"http://", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"\\\\host\\share\\x.exe", false},
        {"javascript:alert(1)", false},
        {"vdp://C:\\Program Files\\VandrelNet\\bnui.dll::VdDash.htm", false},
        {"mailto:support@vandrelnet.com", false},
        {"http://x/\r\nC:\\x.exe", false},
        {"http://x/a b", false},
        {"http://x/\"onmouseover=\"", false},
        {"http://x/'a'", false},
        {"http://x/<script>", false},
        {"", false},
    };
    for (const Row& row : rows) EXPECT_EQ(row.opened, IsWebAddress(row.url)) << row.url;
}

TEST(AlertRules, WidthAndDialogSizeStayOnTheWorkArea) {
    struct WidthRow { const char* value; int32_t expected; };
    const WidthRow widths[] = {{"", 220}, {"300", 300}, {"300\r", 300}, {"0", 220}, {"-5", 220},
                               {"1025", 220}, {"99999999999999", 220}, {"12px", 220}, {"1024", 1024}};
    for (const WidthRow& row : widths) EXPECT_EQ(row.expected, AlertWidth(row.value, 1024)) << row.value;

    struct SizeRow { const char* w; const char* h; const char* scroll; DialogSize expected; };
    const SizeRow sizes[] = {
        {"600", "400", "", {600, 400, true, true}},
        {"600", "400", "0", {600, 400, false, true}},
        {"600", "0", "0", {504, 431, true, false}},   // either 0: the default with scroll bars
        {"", "", "0", {504, 431, true, false}},
        {"5000", "400", "", {504, 431, true, false}}, // beyond the work area
        {"-600", "400", "", {504, 431, true, false}},
    };
    for (const SizeRow& row : sizes) {
        SCOPED_TRACE(std::string(row.w) + "x" + row.h + " scroll " + row.scroll);
        const DialogSize size = HtmlDialogSize(row.w, row.h, row.scroll, 1024, 738);
        EXPECT_EQ(row.expected.width, size.width);
        EXPECT_EQ(row.expected.height, size.height);
        EXPECT_EQ(row.expected.scrollBars, size.scrollBars);
        EXPECT_EQ(row.expected.requested, size.requested);
    }
}

TEST(AlertRules, SeverityChoosesStyleAndLogo) {
    struct Row { const char* value; int32_t style; uint32_t logo; };
    const Row rows[] = {{"", 2, 204}, {"1", 2, 204}, {"2", 3, 205}, {"2\r", 3, 205}, {"3", 1, 203}, {"red", 1, 203}};
    for (const Row& row : rows) {
        const AlertStyle style = StyleOfSeverity(row.value);
        EXPECT_EQ(row.style, style.style) << row.value;
        EXPECT_EQ(row.logo, style.logoId) << row.value;
    }
}

TEST(AlertRules, LinksOfBothFormats) {
    ServerAnswer answer;
    answer.actionTexts = {"Read more", "Get the fix"};
    std::vector<ServerLink> links = AlertLinks(answer, true);
    ASSERT_EQ(2u, links.size());
    EXPECT_EQ("Get the fix", links[1].text);
    EXPECT_EQ(2, links[1].id);
    EXPECT_EQ(0u, links[1].iconId);

    links = AlertLinks(answer, false);
    ASSERT_EQ(3u, links.size()) << "no more-details link without its address";
    EXPECT_EQ(kLinkShowUpdate, links[0].id);
    EXPECT_EQ(kLinkRemindLater, links[1].id);
    EXPECT_EQ(kLinkClose, links[2].id);
    answer.moreDetailsUrl = "http://127.0.0.1/details";
    links = AlertLinks(answer, false);
    ASSERT_EQ(4u, links.size());
    EXPECT_EQ(kLinkMoreDetails, links[2].id);
    EXPECT_EQ(249u, links[2].iconId);
    EXPECT_EQ(65u, links[2].textId);
}

TEST(AlertRules, UpdateLinkActions) {
    struct Row { const char* url; int32_t id; UpdateLinkAction action; };
    const Row rows[] = {
        {"$ignore$", 2, UpdateLinkAction::Nothing},
        {"$RemindLater$", kLinkRemindLater, UpdateLinkAction::Nothing},
        {"http://x/", kLinkClose, UpdateLinkAction::ShowLinkPage},
        {"", kLinkRemindLater, UpdateLinkAction::RemindLater},
        {"", kLinkShowUpdate, UpdateLinkAction::ShowUpdate},
        {"", kLinkMoreDetails, UpdateLinkAction::MoreDetails},
        {"", kLinkClose, UpdateLinkAction::Close},
        {"", 7, UpdateLinkAction::Close},
        {"", kLinkDismissed, UpdateLinkAction::Close},
        {"http://x/", kLinkDismissed, UpdateLinkAction::Close},  // an "ActionURL-2147483648" names no link
    };
    for (const Row& row : rows) EXPECT_EQ(int(row.action), int(ActionOfUpdateLink(row.url, row.id))) << row.url;
}

TEST(AlertRules, BodiesBecomeRichText) {
    // A server's own rich text is shown as text: no formatting, no link of its choosing.
    EXPECT_EQ("{\\rtf1\\ansi \\{\\\\rtf1 \\\\b OFF\\}}", AsRichText("{\\rtf1 \\b OFF}"));
    EXPECT_EQ("{\\rtf1\\ansi Patch \\{now\\}\\par C:\\\\x}", AsRichText("Patch {now}\r\nC:\\x"));
}

TEST(AlertRules, RemindChoices) {
    EXPECT_EQ(4, RemindChoiceIndex(120));
    EXPECT_EQ(5, RemindChoiceIndex(kDefaultRemindMinutes));
    EXPECT_EQ(0, RemindChoiceIndex(7)) << "an unknown value selects the first choice";
    EXPECT_TRUE(IsNewFormat("4.0"));
    EXPECT_FALSE(IsNewFormat("3.9"));
    EXPECT_FALSE(IsNewFormat(""));
}

}  // namespace
}  // namespace vd::alerts
