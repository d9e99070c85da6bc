/*
 * Checks the vd_adf library against real files written into a scratch folder, with COM initialized
 * for each test by the fixture. The tests cover loading and attribute reads, refusal of unreadable
 * files, the CLSID text rules, discovery in the App folder and the icon-state filter.
 */
#include <gtest/gtest.h>

#include "adf/adf.h"
#include "support/testing/adf_files.h"

namespace vd::adf {
namespace {

using testing::ScratchFolder;

const char kAppClass[] = "{6D0B3C1E-2F4A-4E8B-9C7D-1A2B3C4D5E6F}";

class AdfTest : public ::testing::Test {
protected:
    ComApartment com_;
    ScratchFolder folder_{"vd-adf-test"};
};

TEST_F(AdfTest, LoadsRootAndReadsStringAttributes) {
    const std::string path = folder_.Write("one.adf",
        "<?xml version=\"1.0\"?>\n"
        "<app name=\"VandrelNet Shield\" clsid=\"{6D0B3C1E-2F4A-4E8B-9C7D-1A2B3C4D5E6F}\">"
        "<update clsid=\"{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}\"/>"
        "<senddata clsid=\"not a clsid\"/>"
        "</app>");
    Definition definition;
    ASSERT_EQ(LoadDefinition(path.c_str(), &definition), S_OK);
    ASSERT_TRUE(definition.root);
    EXPECT_EQ(definition.path, path);

    std::string value;
    EXPECT_TRUE(ElementAttribute(definition.root.get(), "name", &value));
    EXPECT_EQ(value, "VandrelNet Shield");
    // A missing attribute must also empty the value left by the previous read.
    EXPECT_FALSE(ElementAttribute(definition.root.get(), "missing", &value));
    EXPECT_EQ(value, "");

    CLSID clsid;
    EXPECT_TRUE(HandlerClassOf(definition.root.get(), "update", &clsid));
    CLSID expected;
    ASSERT_TRUE(ParseClsid("{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}", &expected));
    EXPECT_TRUE(IsEqualCLSID(clsid, expected));
    // The element exists, but its text is not a braced CLSID.
    EXPECT_FALSE(HandlerClassOf(definition.root.get(), "senddata", &clsid));  // malformed clsid
    EXPECT_FALSE(HandlerClassOf(definition.root.get(), "other", &clsid));     // no such element
}

TEST_F(AdfTest, UnreadableFilesAreRefused) {
    struct Row { const char* name; const char* text; };
    const Row rows[] = {
        {"broken.adf", "<app name=\"x\"><MENUS></app>"},
        {"empty.adf", ""},
        {"binary.adf", "\x01\x02\x03\xff"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Definition definition;
        // Unclosed markup, an empty file and non-text bytes must all fail, leaving root null.
        EXPECT_TRUE(FAILED(LoadDefinition(folder_.Write(row.name, row.text).c_str(), &definition)));
        EXPECT_FALSE(definition.root);
    }
    // The padding alone equals the limit, so with the tags the file exceeds it and is refused
    // before parsing.
    const std::string huge = "<app name=\"x\">" + std::string(kMaxDefinitionBytes, ' ') + "</app>";
    // A path that does not exist and the App path, which is no loadable file here, must fail as
    // well.
    const std::string others[] = {folder_.path() + "\\absent.adf", folder_.path() + "\\App",
                                  folder_.Write("huge.adf", huge)};
    for (const std::string& path : others) {
        SCOPED_TRACE(path);
        Definition definition;
        EXPECT_TRUE(FAILED(LoadDefinition(path.c_str(), &definition)));
    }
}

TEST(ParseClsid, AcceptsOnlyBracedClsids) {
    struct Row { const char* text; bool ok; };
    // The length and braces are checked before conversion. The unbraced row has 36 characters and
    // the short row 37, so both are refused. The ProgID is refused before the conversion routine
    // sees it. Lower-case hex is accepted.
    const Row rows[] = {
        {kAppClass, true},
        {"{c7e39d60-7a9f-42bf-abb1-03dc0fa4f493}", true},
        {"6D0B3C1E-2F4A-4E8B-9C7D-1A2B3C4D5E6F", false},
        {"{6D0B3C1E-2F4A-4E8B-9C7D-1A2B3C4D5E6}", false},
        {"Msxml2.DOMDocument", false},  // a ProgID is no CLSID here
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CLSID clsid;
        EXPECT_EQ(ParseClsid(row.text, &clsid), row.ok);
        if (!row.ok) {
            // Every refusal must leave the class zeroed.
            EXPECT_TRUE(IsEqualCLSID(clsid, CLSID{}));
        }
    }
}

TEST_F(AdfTest, DiscoverySkipsBadFilesAndCollectsIconStates) {
    folder_.Write("App\\kdr.adf",
        "<app name=\"VandrelNet Tarnix\" clsid=\"{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}\" hasiconstate=\"1\"/>");
    folder_.Write("App\\twl.adf",  // menu items but no icon state
        "<app name=\"Palisade\" clsid=\"{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}\"/>");
    folder_.Write("App\\jyn.adf", "<app name=\"Cloakwell\" clsid=");  // malformed
    folder_.Write("App\\gxe.adf",  // all-zero class
        "<app name=\"Mailbane\" clsid=\"{00000000-0000-0000-0000-000000000000}\" hasiconstate=\"1\"/>");
    folder_.Write("App\\nameless.adf",
        "<app clsid=\"{2933BF90-7B36-11D2-B20E-00C04F983E60}\" hasiconstate=\"1\"/>");
    folder_.Write("App\\notes.txt", "<app name=\"Other\"/>");
    CreateDirectoryA((folder_.path() + "\\App\\dir.adf").c_str(), nullptr);

    // Five files: notes.txt does not match *.adf, and the dir.adf folder is skipped.
    EXPECT_EQ(ApplicationDefinitionFiles(folder_.path().c_str()).size(), 5u);
    std::vector<Definition> definitions;
    // Four loaded, because jyn.adf is malformed and fails to load.
    EXPECT_EQ(DiscoverApplicationDefinitions(folder_.path().c_str(), &definitions), 4u);

    const std::vector<IconStateEntry> entries = LoadIconStateEntries(definitions);
    // Only kdr.adf qualifies: twl.adf lacks hasiconstate, gxe.adf has an all-zero clsid, and
    // nameless.adf has no name.
    ASSERT_EQ(entries.size(), 1u);
    // "VandrelNet" and the blank after it are stripped.
    EXPECT_EQ(entries[0].name, "Tarnix");
    EXPECT_EQ(DefaultMainDefinitionPath("C:\\Suite"), "C:\\Suite\\vdbastn.adf");
}

TEST_F(AdfTest, NoApplicationFolderFindsNothing) {
    std::vector<Definition> definitions;
    // A missing App folder gives an empty listing, not an error.
    EXPECT_EQ(DiscoverApplicationDefinitions((folder_.path() + "\\absent").c_str(), &definitions), 0u);
}

}  // namespace
}  // namespace vd::adf
