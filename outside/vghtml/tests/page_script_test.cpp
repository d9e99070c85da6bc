// The host's page script runner: which blocks run, and scripts of both
// languages writing through "document" and reading "location" and the
// objects handed to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/vghtml/page_script.h"
#include "outside/vghtml/script_shims.h"
#include "support/owners.h"
#include "support/testing/testkit.h"

namespace vd::html {
namespace {

TEST(PageScriptBlocks, OnlyInlineScriptsOfKnownLanguagesRun) {
    const std::string page =
        "<html><SCRIPT>var a = 1;</SCRIPT><script language=\"VBScript\">x = 2</script>"
        "<script type='text/javascript'>b();</script><script src=\"lib.js\"></script>"
        "<script language=\"PerlScript\">print 1;</script><script language=JScript>c();</script>";
    const std::vector<ScriptBlock> blocks = ScriptBlocksOf(page);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].language, "JScript");
    EXPECT_EQ(blocks[0].text, "var a = 1;");
    EXPECT_EQ(blocks[1].language, "VBScript");
    EXPECT_EQ(blocks[2].text, "b();");
    EXPECT_EQ(blocks[3].text, "c();");
    EXPECT_TRUE(ScriptBlocksOf("<script>unterminated").empty());
}

TEST(PageScriptBlocks, QueryIsTheTextFromTheQuestionMark) {
    EXPECT_EQ(QueryOf("vdp://C:\\x\\bnui.dll::VdDash.htm?AppId=kdr"), "?AppId=kdr");
    EXPECT_EQ(QueryOf("vdp://C:\\x\\bnui.dll::VdDash.htm"), "");
}

TEST(PageScripts, BothLanguagesWriteAndReadTheirObjects) {
    ComApartment apartment;
    std::vector<std::string> written;
    PageScripts scripts([&](const std::string& text) { written.push_back(text); });
    // A document shim stands in for an object handed to the host.
    ComPtr<IDispatch> other(CreateDocumentShim([&](const std::string& text) { written.push_back("other:" + text); }));
    scripts.AddObject(L"OTHER", other.get());
    scripts.Run("vdp://C:\\x\\p.dll::page.htm?AppId=twl",
                "<script language=\"JScript\">document.write('search ' + location.search);"
                "OTHER.write('from jscript');</script>"
                "<script language=\"VBScript\">document.write \"vb \" & (1 + 1)</script>"
                "<script>undefinedFunction();</script>");
    scripts.Close();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0], "search ?AppId=twl");
    EXPECT_EQ(written[1], "other:from jscript");
    EXPECT_EQ(written[2], "vb 2");
    EXPECT_EQ(written[3].rfind("script error: line 1", 0), 0u) << written[3];
}

TEST(PageObjects, ObjectTagsNeedAnIdAndAClassId) {
    struct Row { const char* tag; const char* id; };
    const Row rows[] = {
        {"<object id=\"Index\" classid=\"clsid:9ECF572B-8638-4FEB-BBAC-D6A9631B4D98\"></object>", "Index"},
        {"<OBJECT ID=Other CLASSID='CLSID:9ecf572b-8638-4feb-bbac-d6a9631b4d98'>", "Other"},
        {"<object classid=\"clsid:9ECF572B-8638-4FEB-BBAC-D6A9631B4D98\">", nullptr},
        {"<object id=\"Movie\" data=\"movie.swf\">", nullptr},
        {"<object id=\"Bad\" classid=\"clsid:not-a-class\">", nullptr},
        {"<object id=\"Web\" classid=\"http://host/x.cab\">", nullptr},
    };
    const CLSID index = {0x9ECF572B, 0x8638, 0x4FEB, {0xBB, 0xAC, 0xD6, 0xA9, 0x63, 0x1B, 0x4D, 0x98}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const std::vector<ObjectTag> tags = ObjectTagsOf(std::string("<body>") + row.tag + "</body>");
        ASSERT_EQ(tags.size(), row.id ? 1u : 0u);
        if (row.id) {
            EXPECT_EQ(tags[0].id, row.id);
            EXPECT_TRUE(IsEqualCLSID(tags[0].classId, index));
        }
    }
}

// The security index on a page: its site lock decides by the site the host
// hands it. The host's own package pages are a trusted container; a page from
// anywhere else is judged by its address, which these are not allowed by.
TEST(PageObjects, TheSecurityIndexAnswersTheHostsOwnPagesOnly) {
    DWORD exitCode = 1;
    ASSERT_TRUE(vd::testing::RunProcess("regsvr32 /s \"" + vd::testing::BinDir() + "\\VdScIndx.dll\"", 30000, &exitCode));
    ASSERT_EQ(exitCode, 0u);
    ComApartment apartment;
    const std::string page =
        "<object id=\"SecurityIndex\" classid=\"clsid:9ECF572B-8638-4FEB-BBAC-D6A9631B4D98\"></object>"
        "<script language=\"VBScript\">On Error Resume Next\n"
        "result = SecurityIndex.GetOverallSecurityIndex(score)\n"
        "If Err.Number <> 0 Then document.write \"error \" & Hex(Err.Number) Else document.write \"answered\"\n"
        "</script>";
    // VBScript reports E_ACCESSDENIED as its "Permission denied", 70 (hex 46).
    struct Row { const char* url; const char* expected; };
    const Row rows[] = {
        {"vdp://C:\\x\\bnui.dll::VdDash.htm?AppId=", "answered"},
        {"http://www.example.com/VdDash.htm", "error 46"},
        {"C:\\pages\\VdDash.htm", "error 46"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        std::vector<std::string> written;
        PageScripts scripts([&](const std::string& text) { written.push_back(text); });
        scripts.Run(row.url, page);
        scripts.Close();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], row.expected);
    }
}

}  // namespace
}  // namespace vd::html
