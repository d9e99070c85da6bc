// ASCII case-blind comparisons: letters only, never beyond either text, and
// bytes above 127 compared as they are (no code page may fold them).
#include <gtest/gtest.h>

#include "support/ascii_text.h"

namespace vd {
namespace {

TEST(AsciiText, ComparesLettersOnlyWithinBothTexts) {
    struct Row {
        const char* text;
        const char* other;
        bool equal, starts, ends;
    };
    const Row rows[] = {
        {"HTTP://x", "http://x", true, true, true},
        {"http", "http://", false, false, false},  // shorter than the prefix or suffix
        {"", "", true, true, true},
        {"a.DLL", ".dll", false, false, true},
        {"[Rename]", "[rename]", true, true, true},
        {"\xC4", "\xE4", false, false, false},     // A and a with diaeresis in Latin-1: not folded
        {"@[", "`{", false, false, false},         // the neighbours of the letters stay apart
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.other);
        EXPECT_EQ(EqualNoCase(row.text, row.other), row.equal);
        EXPECT_EQ(StartsWithNoCase(row.text, row.other), row.starts);
        EXPECT_EQ(EndsWithNoCase(row.text, row.other), row.ends);
    }
    EXPECT_EQ(LowerAscii("VdAgent.EXE \xC4@["), "vdagent.exe \xC4@[");
}

}  // namespace
}  // namespace vd
