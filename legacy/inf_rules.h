#pragma once
// The uninstall description's rules that need no Windows: section lists,
// entries built from a section's lines and its destination folder, registry
// and shortcut entries, and the WinInit.Ini rename text of Windows 9x.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vd::legacy {

// An entry (destination folder plus line) must fit this buffer, terminator included.
constexpr size_t kEntryCapacity = 264;
// Operation values and [DestinationDirs] values are read into buffers of this size.
constexpr size_t kValueCapacity = 260;
// Paths handed to the file functions, terminator included.
constexpr size_t kPathCapacity = 260;
// One section's text, as the profile functions return it.
constexpr size_t kSectionCapacity = 26000;

// The operations, in the order a run carries them out.
enum class Operation { kActiveX, kDelDir, kDelFiles, kDelReg, kShortCuts };
constexpr Operation kOperationsInOrder[] = {Operation::kActiveX, Operation::kDelDir, Operation::kDelFiles,
                                            Operation::kDelReg, Operation::kShortCuts};
// The key naming the operation's sections ("ActiveX", "DelDir", ...).
const char* OperationKey(Operation operation);

// Folder macros ("$PROGRAM", ...) with their folders, each ending in a
// backslash. A macro whose folder cannot be had is not in the table.
class DirectoryMacros {
public:
    void Add(const std::string& name, const std::string& folder);
    // Null when the name is not a macro with a folder here (case-insensitive).
    const std::string* Find(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> folders_;
};

// "Registry, ShortCuts" -> {"Registry", "ShortCuts"}: split at commas,
// blanks around each name trimmed, empty names left out.
std::vector<std::string> SplitSectionList(const std::string& value);

// The lines of a section as the profile functions return it (each line
// ended by a NUL, the list by a second NUL, within `length` bytes).
std::vector<std::string> SectionLines(const char* text, size_t length);

// The entries of one section of an operation: every line (comments and
// blank lines left out) with the destination folder in front. `destination`
// is the section's [DestinationDirs] value. Nothing is taken on trust:
// - a destination that is not a macro with a folder here skips the section;
// - a line that does not fit the entry buffer is skipped, never cut;
// - an entry of a file operation that is not an absolute path on a drive,
//   names the drive's root, or steps through "." or ".." is skipped.
std::vector<std::string> SectionEntries(Operation operation, const std::string& destination,
                                        const DirectoryMacros& macros, const std::vector<std::string>& lines);

// An absolute path on a drive ("C:\..."), below the drive's root, with no
// "." or ".." step.
bool IsAbsoluteDrivePath(const std::string& path);

// What an ActiveX entry is: a library whose server is unregistered in
// place, a program started with "-unregserver", or neither.
enum class ServerKind { kNone, kLibrary, kProgram };
ServerKind ServerKindOf(const std::string& entry);

enum class RegistryRoot { kClassesRoot, kCurrentUser, kCurrentConfig, kLocalMachine, kUsers };
// "HKLM\Key\Path,Value" deletes one value; "HKLM\Key\Path" the key with its
// subkeys. The value name follows the last comma; the root is the text
// before the first backslash. False for an unknown root or an empty key path
// (which would name the whole root).
struct RegistryEntry {
    RegistryRoot root = RegistryRoot::kLocalMachine;
    std::string key;
    bool deletesValue = false;
    std::string value;
};
bool ParseRegistryEntry(const std::string& entry, RegistryEntry* out);
// Uninstall entries ("...\CurrentVersion\Uninstall\<name>") carry generic
// names that other products may use too.
bool IsUninstallEntryKey(const std::string& key);

// "Folder,Name" deletes the shortcut "Folder\Name.lnk"; "Folder" the folder
// with everything in it. False when the shortcut's path would not fit.
struct ShortcutEntry {
    bool wholeFolder = true;
    std::string path;  // the folder, or the shortcut file (wildcards allowed)
};
bool ParseShortcutEntry(const std::string& entry, ShortcutEntry* out);

// The text of WinInit.Ini with "NUL=<shortPath>" added to its [Rename]
// section (created at the end when missing), so that Windows 9x deletes the
// file at its next start.
std::string AddRenameLine(const std::string& text, const std::string& shortPath);

// Paths of at most 259 characters: folder, one backslash and name. False,
// with out untouched, when the result would not fit.
bool JoinPath(const std::string& folder, const std::string& name, std::string* out);

}  // namespace vd::legacy
