#include "legacy/inf_uninstaller.h"

#include <vector>

#include "legacy/old_agent.h"
#include "legacy/registry_removal.h"
#include "legacy/server_unregistration.h"
#include "legacy/shell_places.h"
#include "support/owners.h"

namespace vd::legacy {

namespace {

const char kResourceType[] = "Uninstaller_Inf";
const char kTempPrefix[] = "vddh";
const char kSignature[] = "$Steel Raven$";
const char kAdvancedInf[] = "1.0";

void ShowSystemText(DWORD error) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    LocalMem owned(text);
    MessageBoxA(nullptr, text ? text : "", nullptr, MB_OK);
}

std::string FolderOfModule(HMODULE module) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, sizeof(path));
    if (!length || length >= sizeof(path)) return std::string();
    std::string folder(path, length);
    const size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

}  // namespace

InfUninstaller::InfUninstaller(HMODULE module, WORD resourceId, const Options& options)
    : options_(options), ntFamily_(IsNtFamily()), remover_(ntFamily_), suiteFolder_(FolderOfModule(module)) {
    if (!Extract(module, resourceId)) return;
    if (!Accept()) return;
    macros_ = BuildDirectoryMacros(ntFamily_);
    loaded_ = true;
}

InfUninstaller::~InfUninstaller() {
    if (temporaryFile_) DeleteFileA(path_);
}

bool InfUninstaller::Extract(HMODULE module, WORD resourceId) {
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(resourceId), kResourceType);
    if (!resource) {
        ShowSystemText(GetLastError());
        return false;
    }
    HGLOBAL data = LoadResource(module, resource);
    const void* bytes = data ? LockResource(data) : nullptr;
    const DWORD size = SizeofResource(module, resource);
    if (!bytes) return false;
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof(folder), folder);
    if (!length || length >= sizeof(folder) || !GetTempFileNameA(folder, kTempPrefix, 0, path_)) return false;
    temporaryFile_ = true;
    Handle file(CreateFileA(path_, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes, size, &written, nullptr) && written == size;
}

bool InfUninstaller::Accept() {
    return ReadProfileString("Version", "Signature") == kSignature &&
           ReadProfileString("Version", "AdvancedINF") == kAdvancedInf;
}

std::string InfUninstaller::ReadProfileString(const char* section, const char* key) const {
    char value[kValueCapacity] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof(value), path_);
    return value;
}

void InfUninstaller::RemoveProgramGroup(const char* name) {
    const std::string* programs = macros_.Find("$PROGRAM");
    std::string group;
    if (!programs || !JoinPath(*programs, name, &group) || !IsAbsoluteDrivePath(group)) return;
    ComApartment apartment;  // shortcuts are read through the shell's link object
    remover_.RemoveFolder(group, false, [this](const std::string& path) { return KeepsShortcut(path); });
}

bool InfUninstaller::KeepsShortcut(const std::string& path) const {
    return !suiteFolder_.empty() && ShortcutTargetsFileInside(path, suiteFolder_);
}

void InfUninstaller::Run() {
    if (!loaded_) return;
    ShutDownOldAgent(path_);
    for (Operation operation : kOperationsInOrder) RunOperation(operation);
}

void InfUninstaller::RunOperation(Operation operation) {
    const char* platformSection = ntFamily_ ? "Uninstall.NT" : "Uninstall.9x";
    std::vector<char> text(kSectionCapacity);
    for (const std::string& section : SplitSectionList(ReadProfileString(platformSection, OperationKey(operation)))) {
        const DWORD length = GetPrivateProfileSectionA(section.c_str(), text.data(), kSectionCapacity, path_);
        // A section that does not fit comes back cut, and a cut path may name its parent.
        if (length >= kSectionCapacity - 2) continue;
        const std::string destination = ReadProfileString("DestinationDirs", section.c_str());
        for (const std::string& entry :
             SectionEntries(operation, destination, macros_, SectionLines(text.data(), length + 1)))
            RunEntry(operation, entry);
    }
}

void InfUninstaller::RunEntry(Operation operation, const std::string& entry) {
    switch (operation) {
    case Operation::kActiveX: UnregisterServer(entry); break;
    case Operation::kDelDir: remover_.RemoveFolder(entry, true); break;
    case Operation::kDelFiles: remover_.DeleteMatching(entry, false); break;
    case Operation::kDelReg: DeleteRegistryEntry(entry); break;
    case Operation::kShortCuts: DeleteShortcutEntry(entry); break;
    }
}

void InfUninstaller::UnregisterServer(const std::string& entry) const {
    switch (ServerKindOf(entry)) {
    case ServerKind::kLibrary: UnregisterLibrary(entry); break;
    case ServerKind::kProgram: UnregisterProgram(entry, options_.unregisterWaitMs); break;
    case ServerKind::kNone: break;
    }
}

void InfUninstaller::DeleteRegistryEntry(const std::string& entry) const {
    RegistryEntry parsed;
    if (ParseRegistryEntry(entry, &parsed)) DeleteRegistry(parsed);
}

void InfUninstaller::DeleteShortcutEntry(const std::string& entry) const {
    ShortcutEntry parsed;
    if (!ParseShortcutEntry(entry, &parsed)) return;
    if (parsed.wholeFolder)
        remover_.RemoveFolder(parsed.path, true);
    else
        remover_.DeleteMatching(parsed.path, false);
}

}  // namespace vd::legacy
