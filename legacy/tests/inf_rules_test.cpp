/*
 * Table-driven checks of the pure rules that turn an uninstall description into actions. The rules
 * covered are splitting section lists, expanding each line against a directory macro, classifying
 * server entries, parsing registry and shortcut entries, adding a line to the Rename section of
 * WinInit text, joining paths without cutting them, and comparing a file version with a minimum.
 * Each test runs its rows under a SCOPED_TRACE that names the row. Results that are lists are
 * flattened by Joined, so one string comparison checks the whole list and its order.
 */
#include "legacy/inf_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "legacy/version_outcome.h"

namespace vd::legacy {
namespace {

using Lines = std::vector<std::string>;

// Puts '|' between the lines, so {"a","b"} gives "a|b" and an empty list gives "". The separator
// is only added once text is non-empty, so "" is also the result when every line is empty.
std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "|") + line;
    return text;
}

// Both folders end in a backslash, so each expected string in the SectionEntries rows is the
// folder followed directly by the line. $DOWNLOAD is not added, and the absent-macro row depends
// on that.
DirectoryMacros TestMacros() {
    DirectoryMacros macros;
    macros.Add("$PROGRAM", "C:\\Users\\All\\Programs\\");
    macros.Add("$WINDOWS", "C:\\windows\\");
    return macros;
}

TEST(InfSectionList, SplitsAtCommasAndTrims) {
    struct Row { const char* value; const char* expected; };
    // Empty pieces are dropped and the spaces around each name are trimmed. So " Registry ,
    // ShortCuts ," gives two names, while ",," and "" give none.
    const Row rows[] = {
        {"Registry", "Registry"},
        {"Registry,ShortCuts", "Registry|ShortCuts"},
        {" Registry , ShortCuts ,", "Registry|ShortCuts"},
        {",,", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.expected, Joined(SplitSectionList(row.value)));
    }
}

TEST(InfSectionList, ReadsTheProfileFunctionsLineList) {
    // The buffer has the shape of a profile section: each string ends in a NUL and the list ends
    // in one more. Of sizeof's 20, the length passed is 18, which covers both strings with their
    // own NULs but neither the list's closing NUL nor the literal's terminator. The second call
    // shows that a length of 0 yields no lines.
    const char text[] = "first\0second line\0\0";
    EXPECT_EQ("first|second line", Joined(SectionLines(text, sizeof(text) - 2)));
    EXPECT_EQ("", Joined(SectionLines("\0", 0)));
}

TEST(InfSectionEntries, PutTheMacroFolderInFrontOfEveryLine) {
    struct Row {
        const char* what;
        Operation operation;
        const char* destination;
        Lines lines;
        std::string expected;
    };
    // The folder is 11 characters, so the line is 252 long, and folder, line and terminator come
    // to 264. The row after it adds one character, and that line must then be dropped rather than
    // shortened.
    const std::string longLine(264 - 1 - strlen("C:\\windows\\"), 'x');  // exactly fills the buffer
    // An expected value of "" means every line of the row was refused. Registry lines and absolute
    // lines are taken as they stand when the destination is empty. The macro name is matched in
    // any case and with spaces around it. Lines are refused when they are relative or
    // drive-relative, hold '.' or '..' steps, start with a separator that would double the
    // folder's own, or are a bare drive root. A shortcut line is also refused when the part after
    // its comma is not a bare name.
    const Row rows[] = {
        {"shipped shortcuts", Operation::kShortCuts, "$PROGRAM", {"VandrelNet\\VandrelNet Agent", "VandrelNet Agent"},
         "C:\\Users\\All\\Programs\\VandrelNet\\VandrelNet Agent|C:\\Users\\All\\Programs\\VandrelNet Agent"},
        {"macro name in any case", Operation::kDelDir, " $windows ", {"Old"}, "C:\\windows\\Old"},
        {"comments and blank lines", Operation::kDelDir, "$WINDOWS", {"; note", "", "  ", "Old"}, "C:\\windows\\Old"},
        {"registry without destination", Operation::kDelReg, "", {"HKLM\\Software\\Old", "HKCU\\Software\\Old,Run"},
         "HKLM\\Software\\Old|HKCU\\Software\\Old,Run"},
        {"absolute line without destination", Operation::kDelFiles, "", {"D:\\Old\\*.tmp"}, "D:\\Old\\*.tmp"},
        // A macro that has no folder here (or is no macro) must not leave the lines relative.
        {"absent macro", Operation::kDelDir, "$DOWNLOAD", {"Old", "D:\\Old"}, ""},
        {"unknown destination", Operation::kDelDir, "10,System32", {"D:\\Old"}, ""},
        {"relative line", Operation::kDelDir, "", {"VandrelNet Agent", "\\VandrelNet Agent", "C:Agent"}, ""},
        {"relative steps", Operation::kDelDir, "$WINDOWS", {"..\\Program Files", "Old\\..\\..", "Old\\.\\x"}, ""},
        {"doubled separator", Operation::kDelDir, "$WINDOWS", {"\\Old"}, ""},
        {"drive root", Operation::kDelDir, "", {"C:\\", "C:"}, ""},
        {"fits exactly", Operation::kDelDir, "$WINDOWS", {longLine}, "C:\\windows\\" + longLine},
        {"one too long: skipped, never cut", Operation::kDelDir, "$WINDOWS", {longLine + "y", "Old"},
         "C:\\windows\\Old"},
        {"shortcut name must be a bare name", Operation::kShortCuts, "$PROGRAM",
         {"Group,..\\Other", "Group,", "Group,Agent"}, "C:\\Users\\All\\Programs\\Group,Agent"},
    };
    const DirectoryMacros macros = TestMacros();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.expected, Joined(SectionEntries(row.operation, row.destination, macros, row.lines)));
    }
}

// Checks both the sequence of kOperationsInOrder and each operation's key in one comparison, so a
// reordered list or a renamed key fails here.
TEST(InfOperations, RunInTheirFixedOrderUnderTheirKeys) {
    std::string keys;
    for (Operation operation : kOperationsInOrder) keys += std::string(keys.empty() ? "" : ",") + OperationKey(operation);
    EXPECT_EQ("ActiveX,DelDir,DelFiles,DelReg,ShortCuts", keys);
}

TEST(InfServerEntries, AreLibrariesOrPrograms) {
    struct Row { const char* entry; ServerKind expected; };
    // Only the final extension counts, in any case: .dll means a library and .exe a program.
    // "agent.exe.bak" and a file named just "dll" are neither.
    const Row rows[] = {
        {"C:\\Old\\engine.dll", ServerKind::kLibrary},
        {"C:\\Old\\ENGINE.DLL", ServerKind::kLibrary},
        {"C:\\Old\\agent.Exe", ServerKind::kProgram},
        {"C:\\Old\\agent.exe.bak", ServerKind::kNone},
        {"C:\\Old\\dll", ServerKind::kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_EQ(row.expected, ServerKindOf(row.entry));
    }
}

TEST(InfRegistryEntries, NameAKeyTreeOrOneValue) {
    struct Row {
        const char* entry;
        bool parsed;
        RegistryRoot root;
        const char* key;
        bool deletesValue;
        const char* value;
    };
    // A root may be spelled long or short, in any case. The last comma splits off a value name, so
    // "Old,a,b" keeps "Old,a" in the key and deletes value "b", and a trailing comma deletes the
    // unnamed value. A trailing backslash is dropped. Entries are refused when the root is unknown
    // or missing, or when no subkey follows the root.
    const Row rows[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Agent", true,
         RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Agent", false, ""},
        {"HKLM\\Software\\Old,Value", true, RegistryRoot::kLocalMachine, "Software\\Old", true, "Value"},
        {"hkcu\\Software\\Old,a,b", true, RegistryRoot::kCurrentUser, "Software\\Old,a", true, "b"},
        {"HKCR\\CLSID\\{1},", true, RegistryRoot::kClassesRoot, "CLSID\\{1}", true, ""},
        {"HKEY_CLASSES_ROOT\\.old", true, RegistryRoot::kClassesRoot, ".old", false, ""},
        {"HKCC\\Software\\Old", true, RegistryRoot::kCurrentConfig, "Software\\Old", false, ""},
        {"HKEY_CURRENT_CONFIG\\Software\\Old", true, RegistryRoot::kCurrentConfig, "Software\\Old", false, ""},
        {"HKU\\.DEFAULT\\Software\\Old", true, RegistryRoot::kUsers, ".DEFAULT\\Software\\Old", false, ""},
        {"HKEY_USERS\\.DEFAULT\\Old", true, RegistryRoot::kUsers, ".DEFAULT\\Old", false, ""},
        {"HKEY_CURRENT_USER\\Software\\Old\\", true, RegistryRoot::kCurrentUser, "Software\\Old", false, ""},
        {"HKLMX\\Software\\Old", false, RegistryRoot::kLocalMachine, "", false, ""},
        {"Software\\Old", false, RegistryRoot::kLocalMachine, "", false, ""},
        // Never the whole root.
        {"HKLM", false, RegistryRoot::kLocalMachine, "", false, ""},
        {"HKLM\\", false, RegistryRoot::kLocalMachine, "", false, ""},
        {"HKLM\\,Value", false, RegistryRoot::kLocalMachine, "", false, ""},
        {"HKLM,Value", false, RegistryRoot::kLocalMachine, "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        RegistryEntry entry;
        // ASSERT ends the test when the parse result differs, so the fields of a mis-parsed entry
        // are never compared. Refused rows stop after this check.
        ASSERT_EQ(row.parsed, ParseRegistryEntry(row.entry, &entry));
        if (!row.parsed) continue;
        EXPECT_EQ(row.root, entry.root);
        EXPECT_EQ(row.key, entry.key);
        EXPECT_EQ(row.deletesValue, entry.deletesValue);
        EXPECT_EQ(row.value, entry.value);
    }
}

TEST(InfRegistryEntries, UninstallEntriesAreRecognised) {
    // Case is ignored, but a subkey name must follow the Uninstall key; the Uninstall key on its
    // own is not an entry.
    EXPECT_TRUE(IsUninstallEntryKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Agent"));
    EXPECT_TRUE(IsUninstallEntryKey("software\\microsoft\\windows\\currentversion\\uninstall\\{983DD781}"));
    EXPECT_FALSE(IsUninstallEntryKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"));
    EXPECT_FALSE(IsUninstallEntryKey("SOFTWARE\\VandrelNet\\Agent"));
}

TEST(InfShortcutEntries, NameOneShortcutOrAWholeFolder) {
    struct Row { std::string entry; bool parsed; bool wholeFolder; const char* path; };
    // The folder is 253 characters. Adding "\Agent.lnk" makes 263, which with its terminator
    // exceeds MAX_PATH, so the entry is refused instead of being cut.
    const std::string longFolder = "C:\\" + std::string(250, 'g');
    // Without a comma, the entry names a whole folder and the path is kept as written. With a
    // comma, the split is at the last comma: the part before it is the folder, and the name after
    // it gets ".lnk". A folder that already ends in a backslash gets no second one.
    const Row rows[] = {
        {"C:\\Programs\\VandrelNet Agent", true, true, "C:\\Programs\\VandrelNet Agent"},
        {"C:\\Programs\\VandrelNet,Agent", true, false, "C:\\Programs\\VandrelNet\\Agent.lnk"},
        {"C:\\Programs\\VandrelNet\\,Agent", true, false, "C:\\Programs\\VandrelNet\\Agent.lnk"},
        {"C:\\Programs\\Old,Group,Agent *", true, false, "C:\\Programs\\Old,Group\\Agent *.lnk"},
        {longFolder + ",Agent", false, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        ShortcutEntry entry;
        ASSERT_EQ(row.parsed, ParseShortcutEntry(row.entry, &entry));
        if (!row.parsed) continue;
        EXPECT_EQ(row.wholeFolder, entry.wholeFolder);
        EXPECT_EQ(row.path, entry.path);
    }
}

TEST(WinInitText, AddsTheDeletionToTheRenameSection) {
    struct Row { const char* what; const char* before; const char* after; };
    // The section header must start a line and is matched in any case. The new line goes after the
    // section's last entry and before any section that follows. A missing final CRLF is supplied
    // first. Without such a section, a new one is appended after a blank line.
    const Row rows[] = {
        {"empty", "", "\r\n[Rename]\r\nNUL=C:\\PROGRA~1\\OLD.LNK\r\n"},
        {"no rename section", "[Other]\r\nx=1\r\n", "[Other]\r\nx=1\r\n\r\n[Rename]\r\nNUL=C:\\PROGRA~1\\OLD.LNK\r\n"},
        {"rename section last", "[Rename]\r\nNUL=C:\\A\r\n", "[Rename]\r\nNUL=C:\\A\r\nNUL=C:\\PROGRA~1\\OLD.LNK\r\n"},
        {"no final line feed", "[Rename]\r\nNUL=C:\\A", "[Rename]\r\nNUL=C:\\A\r\nNUL=C:\\PROGRA~1\\OLD.LNK\r\n"},
        {"section name in any case", "[rename]\r\n", "[rename]\r\nNUL=C:\\PROGRA~1\\OLD.LNK\r\n"},
        // Appending at the very end would put the line into the next section.
        {"rename section followed by another", "[Rename]\r\nNUL=C:\\A\r\n[Other]\r\nx=1\r\n",
         "[Rename]\r\nNUL=C:\\A\r\nNUL=C:\\PROGRA~1\\OLD.LNK\r\n[Other]\r\nx=1\r\n"},
        {"only a key named like the section", "x=[Rename]\r\n",
         "x=[Rename]\r\n\r\n[Rename]\r\nNUL=C:\\PROGRA~1\\OLD.LNK\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.after, AddRenameLine(row.before, "C:\\PROGRA~1\\OLD.LNK"));
    }
}

TEST(PathJoin, FailsRatherThanCuts) {
    // out starts as "untouched" so that the failed join below can show it leaves the output alone.
    std::string out = "untouched";
    EXPECT_TRUE(JoinPath("C:\\Palisade", "TWLService.exe", &out));
    EXPECT_EQ("C:\\Palisade\\TWLService.exe", out);
    // The folder already ends in a backslash, so only the name is added.
    EXPECT_TRUE(JoinPath("C:\\Bulwark\\", "BULWARK.EXE", &out));
    EXPECT_EQ("C:\\Bulwark\\BULWARK.EXE", out);
    // 251 + 1 + 7 gives 259, the longest path that fits MAX_PATH with its terminator. "abcd.exe"
    // makes 260, so that join must fail.
    const std::string folder = "C:\\" + std::string(248, 'f');  // 251 characters, 259 joined
    EXPECT_TRUE(JoinPath(folder, "abc.exe", &out));
    EXPECT_EQ(259u, out.size());
    // Reset so the next check only passes if a failing JoinPath writes nothing to out.
    out = "untouched";
    EXPECT_FALSE(JoinPath(folder, "abcd.exe", &out));
    EXPECT_EQ("untouched", out);
}

TEST(VersionOutcome, ComparesTheFileWithTheMinimum) {
    struct Row { const char* what; FileVersionFacts file; const char* minimum; VersionOutcome expected; };
    const Row rows[] = {
        {"missing", {false, false, 0, 0}, "4,0,0,0", VersionOutcome::kMissing},
        {"no version resource", {true, false, 0, 0}, "4,0,0,0", VersionOutcome::kUnreadable},
        {"minimum does not parse", {true, true, 0x40000, 0}, "4,0,0", VersionOutcome::kUnreadable},
        {"3.1 below 4.0", {true, true, 0x30001, 0}, "4,0,0,0", VersionOutcome::kBelow},
        {"4.0 is at least 4.0", {true, true, 0x40000, 0}, "4,0,0,0", VersionOutcome::kAtLeast},
        {"5.5 below 6.0", {true, true, 0x50005, 0}, "6.0.0.0", VersionOutcome::kBelow},
        {"6.0.0.1 above 6.0", {true, true, 0x60000, 1}, "6,0,0,0", VersionOutcome::kAtLeast},
        {"least dword decides", {true, true, 0x60000, 0x10000}, "6,0,2,0", VersionOutcome::kBelow},
        {"unsigned compare", {true, true, 0x80000000, 0}, "6,0,0,0", VersionOutcome::kAtLeast},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.expected, CompareWithMinimum(row.file, row.minimum));
    }
}

}  // namespace
}  // namespace vd::legacy
