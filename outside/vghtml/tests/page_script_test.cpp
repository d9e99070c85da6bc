// The host's page script runner: which blocks run, and scripts of both
// languages writing through "document" and reading "location" and the
// objects handed to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/vghtml/page_script.h"
#include "outside/vghtml/script_shims.h"
#include "support/owners.h"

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

}  // namespace
}  // namespace vd::html
