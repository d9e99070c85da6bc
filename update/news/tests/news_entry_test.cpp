// The news answer's entries and the rules on what a server may name.
#include <gtest/gtest.h>

#include "update/news/news_entry.h"

namespace vd::news {
namespace {

// Joins the names with commas so a whole expected list can be compared as one string; an empty
// vector gives "", which is how the rows write "no names".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

TEST(NewsEntryNames, EveryLineAfterTheFirstThatHasAName) {
    struct Row { const char* text; const char* names; };
    // Each row pairs an answer text with the names expected from it. For example, in
    // "Status=0\nHUB=a\rb\rc\rd\nDAW=x\n" the first line is skipped, and HUB and DAW are kept
    // because each is followed by "=" and a value closed by a line feed; the CRs inside HUB's
    // value do not end its line.
    const Row rows[] = {
        {"Status=0\nHUB=a\rb\rc\rd\nDAW=x\n", "HUB,DAW"},
        {"Status=0\n", ""},
        {"HUB=a\nDAW=b\n", "DAW"},                                // the first line is the status, whatever its name
        {"Status=0\nHUB=http://h/?a=b\rid\rf\rc=d\n", "HUB"},     // "=" inside a value names nothing
        {"Status=0\nno equals sign\nKDR=1\n", "KDR"},
        {"Status=0\nHUB=a", ""},                                  // no line feed after the value
        {"Status=0\n=empty\n", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string names = Joined(NewsEntryNames(row.text));
        EXPECT_EQ(names, row.names);
    }
    // A null answer is accepted and gives no names rather than failing.
    EXPECT_TRUE(NewsEntryNames(nullptr).empty());
}

TEST(NewsEntryNames, StopsAtTheEntryLimit) {
    // Every name is looked up in the whole answer: a long list would cost its length squared.
    for (size_t count : {kMaxNewsEntries, kMaxNewsEntries + 1, size_t(100000)}) {
        SCOPED_TRACE(count);
        std::string text = "Status=0\n";
        // Every named line is followed by a line with no "=", which names nothing and so does not
        // count toward the limit.
        for (size_t i = 0; i < count; ++i) text += "C" + std::to_string(i) + "=v\nno name\n";
        bool cut = false;
        const std::vector<std::string> names = NewsEntryNames(text.c_str(), &cut);
        ASSERT_EQ(names.size(), kMaxNewsEntries);
        EXPECT_EQ(names.back(), "C" + std::to_string(kMaxNewsEntries - 1));
        EXPECT_EQ(cut, count > kMaxNewsEntries);
    }
}

TEST(ParseNewsEntry, FourFieldsEachWithinItsLimit) {
    // Each field is built at exactly its limit, so the third row must pass and each row that adds
    // one character must fail.
    const std::string url(kMaxUrl, 'u'), id(kMaxNewsId, 'i'), file(kMaxFileName, 'f'), content(kMaxContent, 'c');
    struct Row { std::string value; const char* why; };
    // The fields are separated by CR in the order URL, news id, file name, content. Each row gives
    // the reason ParseNewsEntry must return, and an empty reason means the entry is accepted.
    const Row rows[] = {
        {"http://h/a.htm\r7\ra.htm\r<p>$AGENTPATH$</p>", ""},
        {"http://h/a.htm\r7\ra.htm\rtext\r", ""},                 // a CR ending the content text ends it
        {url + "\r" + id + "\r" + file + "\r" + content, ""},
        {url + "u\r7\ra.htm\rtext", "the download URL is longer than 519 characters"},
        {"http://h/a\r" + id + "i\ra.htm\rtext", "the news id is longer than 63 characters"},
        {"http://h/a\r7\r" + file + "f\rtext", "the file name is longer than 259 characters"},
        {"http://h/a\r7\ra.htm\r" + content + "c", "the content text is longer than 519 characters"},
        {"\r7\ra.htm\rtext", "the download URL is empty"},
        {"http://h/a\r\ra.htm\rtext", "the news id is empty"},
        {"http://h/a\r7\ra.htm\r", "the content text is empty"},
        {"http://h/a\r7\ra.htm", "the entry ends before its file name"},
        {"http://h/a", "the entry ends before its download URL"},
        {std::string(4096, 'x'), "the entry is longer than 4095 characters"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.substr(0, 60));
        // The output is pre-filled with "old" so that a refused entry can be seen to leave it
        // untouched.
        NewsEntry entry{"old", "old", "old", "old"};
        EXPECT_EQ(ParseNewsEntry(row.value, &entry), row.why);
        if (*row.why) {
            EXPECT_EQ(entry.url, "old") << "a refused entry leaves the output alone";
        }
    }
    NewsEntry entry;
    // Anything after the CR that ends the content is ignored, so "trailing" reaches no field.
    ASSERT_EQ(ParseNewsEntry("http://h/a.htm\r7\ra.htm\r<p>x</p>\rtrailing", &entry), "");
    EXPECT_EQ(entry.url, "http://h/a.htm");
    EXPECT_EQ(entry.newsId, "7");
    EXPECT_EQ(entry.fileName, "a.htm");
    EXPECT_EQ(entry.content, "<p>x</p>");
}

TEST(NewsNames, ChannelIdsAreTheFiveChannels) {
    struct Row { std::string id; bool ok; };
    // Only the five exact uppercase names pass; lowercase, longer names, separators, dots, spaces,
    // control characters and non-ASCII bytes are all refused.
    const Row rows[] = {
        {"HUB", true}, {"KDR", true}, {"TWL", true}, {"JYN", true}, {"DAW", true},
        {"hub", false}, {"HUBX", false}, {"news_2", false}, {std::string(32, 'A'), false},
        {"", false}, {std::string(33, 'A'), false}, {"a\\b", false}, {"a/b", false}, {"..", false},
        {"a b", false}, {"a.b", false}, {"x\r", false}, {"\xc4", false},
    };
    for (const Row& row : rows) EXPECT_EQ(IsChannelId(row.id), row.ok) << "'" << row.id << "'";
}

TEST(NewsNames, FileNamesStayInTheirFolder) {
    struct Row { std::string name; bool ok; };
    // A 259-character name passes and 260 fails. Reserved device names fail in any case and with
    // an extension, while COM10 and console pass; drive or stream colons, separators, wildcards
    // and a trailing dot or space are refused.
    const Row rows[] = {
        {"news.htm", true}, {"vdltvers.ini", true}, {"a b.txt", true}, {".hidden", true}, {"con.txt.bak", false},
        {std::string(259, 'n'), true}, {std::string(260, 'n'), false},
        {"", false}, {".", false}, {"..", false}, {"..\\x.htm", false}, {"../x.htm", false}, {"sub\\x.htm", false},
        {"C:x.htm", false}, {"x.htm:stream", false}, {"\\\\host\\share\\x", false}, {"x.", false}, {"x ", false},
        {"a*b", false}, {"a?b", false}, {"a<b", false}, {"a|b", false}, {"a\"b", false}, {"a\tb", false},
        {"CON", false}, {"nul.htm", false}, {"Com1", false}, {"LPT9.txt", false}, {"COM10", true}, {"console", true},
    };
    for (const Row& row : rows) EXPECT_EQ(IsBareFileName(row.name), row.ok) << "'" << row.name << "'";
}

TEST(NewsNames, OnlyWebSources) {
    struct Row { const char* url; bool ok; };
    // The http and https schemes pass even in uppercase, but "http:/h" with one slash, file and
    // ftp URLs, UNC paths and drive paths fail.
    const Row rows[] = {
        {"http://127.0.0.1/a.htm", true}, {"HTTPS://h/a", true}, {"file:///C:/boot.ini", false},
        {"\\\\host\\share\\a.htm", false}, {"C:\\a.htm", false}, {"ftp://h/a", false}, {"http:/h", false}, {"", false},
    };
    for (const Row& row : rows) EXPECT_EQ(IsWebUrl(row.url), row.ok) << row.url;
}

TEST(ReplaceAgentPath, FirstPlaceholderWithinTheLimit) {
    struct Row { std::string content; std::string folder; bool ok; std::string expected; };
    // nearly is 11 characters below kMaxContent. Replacing the 11-character "$AGENTPATH$" with an
    // 11-character folder therefore lands exactly on the limit, and a 12-character folder goes one
    // over.
    const std::string nearly(kMaxContent - 11, 'c');
    const Row rows[] = {
        {"<a href=\"$AGENTPATH$\\x.htm\">", "C:\\NEWS", true, "<a href=\"C:\\NEWS\\x.htm\">"},
        {"$AGENTPATH$ $AGENTPATH$", "D", true, "D $AGENTPATH$"},
        {"no placeholder", "C:\\NEWS", true, "no placeholder"},
        {nearly + "$AGENTPATH$", std::string(11, 'F'), true, nearly + std::string(11, 'F')},
        {nearly + "$AGENTPATH$", std::string(12, 'F'), false, "old"},  // one more than the 519 allowed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content.substr(0, 40));
        // On the refused row the expected output is still "old", so a failed replacement must not
        // write a partial result.
        std::string out = "old";
        EXPECT_EQ(ReplaceAgentPath(row.content, row.folder, &out), row.ok);
        EXPECT_EQ(out, row.expected);
    }
}

TEST(IsFileInFolder, OnlyFilesDirectlyInTheFolder) {
    struct Row { const char* path; const char* folder; bool ok; };
    // The comparison ignores case and a trailing backslash on the folder. The path must name a
    // file one level below the folder, so the folder itself, a sibling sharing its prefix, a
    // subfolder, ".." and an empty folder are refused.
    const Row rows[] = {
        {"C:\\DATA\\NEWS\\a.htm", "C:\\DATA\\NEWS", true},
        {"c:\\data\\news\\a.htm", "C:\\DATA\\NEWS\\", true},
        {"C:\\DATA\\NEWS", "C:\\DATA\\NEWS", false},
        {"C:\\DATA\\NEWS\\", "C:\\DATA\\NEWS", false},
        {"C:\\DATA\\NEWSX\\a.htm", "C:\\DATA\\NEWS", false},
        {"C:\\DATA\\NEWS\\sub\\a.htm", "C:\\DATA\\NEWS", false},
        {"C:\\DATA\\NEWS\\..\\a.htm", "C:\\DATA\\NEWS", false},
        {"C:\\DATA\\a.htm", "C:\\DATA\\NEWS", false},
        {"C:\\WINDOWS\\a.htm", "", false},
    };
    for (const Row& row : rows) EXPECT_EQ(IsFileInFolder(row.path, row.folder), row.ok) << row.path << " in " << row.folder;
}

}  // namespace
}  // namespace vd::news
