#include <gtest/gtest.h>

#include "splash_rows.h"

namespace vd::agent::splash {
namespace {

RowFacts Facts(int state) {
    RowFacts facts;
    facts.state = state;
    return facts;
}

TEST(SplashRows, PictureStatusAndProductByState) {
    struct Row {
        const char* what;
        int row;
        RowFacts facts;
        bool revealed;
        int state;
        unsigned picture, status, product;
    };
    RowFacts legacy = Facts(-1);
    legacy.legacyPresent = true;
    RowFacts hidden = Facts(-1);
    hidden.showTab = false;
    RowFacts hiddenButPresent = Facts(0);
    hiddenButPresent.showTab = false;
    RowFacts edition = Facts(1);
    edition.editionFlag = true;
    RowFacts plusOn = Facts(1);
    plusOn.plus = true;
    RowFacts plusOff = Facts(0);
    plusOff.plus = true;
    RowFacts plusPresent = Facts(8);
    plusPresent.plus = true;
    RowFacts iniPlus = Facts(-1);
    iniPlus.iniPlus = true;
    RowFacts iniPlusElsewhere = Facts(-1);
    iniPlusElsewhere.iniPlus = true;
    const Row rows[] = {
        {"antivirus enabled", 0, Facts(1), true, 1, 225, 1016, 1040},
        {"antivirus edition", 0, edition, true, 1, 225, 1016, 1041},
        {"firewall disabled", 1, Facts(0), true, 0, 230, 1017, 1042},
        {"privacy present", 2, Facts(8), true, 8, 227, 1015, 1044},
        {"anti-spam absent", 3, Facts(-1), true, kRowAbsent, 224, 0, 1045},
        {"a stray state is unknown", 3, Facts(5), true, kRowAbsent, 224, 0, 1045},
        {"unknown but found by the legacy probe", 2, legacy, true, 8, 227, 1015, 1044},
        {"absent and its tab hidden", 0, hidden, false, kRowAbsent, 221, 0, 1040},
        {"a hidden tab still shows an installed application", 0, hiddenButPresent, true, 0, 229, 1017, 1040},
        {"firewall plus enabled", 1, plusOn, true, 1, 237, 1016, 1043},
        {"firewall plus disabled", 1, plusOff, true, 0, 238, 1017, 1043},
        {"firewall plus present", 1, plusPresent, true, 8, 237, 1015, 1043},
        {"firewall absent, plus in the customization file", 1, iniPlus, true, kRowAbsent, 242, 1039, 1043},
        {"the customization plus is the firewall's only", 2, iniPlusElsewhere, true, kRowAbsent, 223, 0, 1044},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RowPlan plan = PlanRow(row.row, row.facts);
        EXPECT_EQ(plan.revealed, row.revealed);
        EXPECT_EQ(plan.state, row.state);
        EXPECT_EQ(plan.picture, row.picture);
        EXPECT_EQ(plan.statusMessage, row.status);
        EXPECT_EQ(plan.productMessage, row.product);
    }
}

TEST(SplashRows, ApplicationsOwnPictures) {
    struct Row {
        const char* text;
        const char* dll;
        unsigned enabled, disabled;
    };
    const Row rows[] = {
        {"src=C:\\Pics\\Av.dll,eimage=301,dimage=302", "C:\\Pics\\Av.dll", 301, 302},
        {"SRC=C:\\Pics\\Av.dll,EImage=301", "C:\\Pics\\Av.dll", 301, 0},
        {"src=C:\\Pics\\Av.dll,eimage,dimage=302", "C:\\Pics\\Av.dll", 0, 0},  // reading stops
        {"src=C:\\Pics\\Av.dll,size=3,dimage=302", "C:\\Pics\\Av.dll", 0, 0},
        {"eimage=301,src=,dimage=302", "", 301, 0},
        {"src=C:\\Pics\\Av.dll,eimage=70000,dimage=x", "C:\\Pics\\Av.dll", 0, 0},
        {"", "", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const OwnPictures pictures = ParseOwnPictures(row.text);
        EXPECT_EQ(pictures.dll, row.dll);
        EXPECT_EQ(pictures.enabledImage, row.enabled);
        EXPECT_EQ(pictures.disabledImage, row.disabled);
    }
    const OwnPictures both = ParseOwnPictures("src=a.dll,eimage=301,dimage=302");
    EXPECT_EQ(OwnPictureFor(both, 1), 301);
    EXPECT_EQ(OwnPictureFor(both, 0), 302);
    EXPECT_EQ(OwnPictureFor(both, 8), 0);
    EXPECT_EQ(OwnPictureFor(ParseOwnPictures("eimage=301"), 1), 0);  // no module
}

TEST(SplashRows, StatusLineIsFilledWithinItsBuffer) {
    struct Row {
        const char* format;
        const char* name;
        size_t capacity;
        const char* line;
    };
    const Row rows[] = {
        {"%s is on", "Vandrel AntiVirus", 64, "Vandrel AntiVirus is on"},
        {"%1 is on", "Vandrel AntiVirus", 64, "Vandrel AntiVirus is on"},
        {"%s: %d%% %s", "Firewall", 64, "Firewall: %d%% %s"},  // one insert; the rest as written
        {"%s is on", "%s%s%n", 64, "%s%s%n is on"},            // a name is never a format
        {"%s is on", "Vandrel AntiVirus", 8, "Vandrel"},
        {"Ready", "x", 64, "Ready"},
        {"%s", "x", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(FillStatusLine(row.format, row.name, row.capacity), row.line);
    }
}

}  // namespace
}  // namespace vd::agent::splash
