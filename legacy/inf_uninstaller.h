#pragma once
// The engine that removes the previous agent by an uninstall description in
// INF syntax kept as a resource ("Uninstaller_Inf") of a module: it copies
// the description to a temporary file, accepts it by its [Version] section,
// and runs its operations for this platform (NT family or Windows 9x).
#include <windows.h>

#include <string>

#include "legacy/file_removal.h"
#include "legacy/inf_rules.h"

namespace vd::legacy {

constexpr WORD kShippedInfId = 108;

class InfUninstaller {
public:
    struct Options {
        DWORD unregisterWaitMs = 60000;  // an old server's "-unregserver" run may hang
    };

    // A missing resource shows the system's text for the error in a message
    // box; a description that cannot be extracted or is not accepted leaves
    // the uninstaller unloaded, and it then does nothing.
    InfUninstaller(HMODULE module, WORD resourceId, const Options& options);
    InfUninstaller(HMODULE module, WORD resourceId) : InfUninstaller(module, resourceId, Options()) {}
    ~InfUninstaller();
    InfUninstaller(const InfUninstaller&) = delete;
    InfUninstaller& operator=(const InfUninstaller&) = delete;

    bool loaded() const { return loaded_; }

    // The program group `name` under the "$PROGRAM" folder: its files go,
    // except shortcuts to existing files inside the suite's program folder
    // (the folder of `module`); the group folder goes once it is empty.
    void RemoveProgramGroup(const char* name);
    // [ShutDown], then the operations in their fixed order.
    void Run();

private:
    bool Extract(HMODULE module, WORD resourceId);
    bool Accept();
    void RunOperation(Operation operation);
    void RunEntry(Operation operation, const std::string& entry);
    void UnregisterServer(const std::string& entry) const;
    void DeleteRegistryEntry(const std::string& entry) const;
    void DeleteShortcutEntry(const std::string& entry) const;
    bool KeepsShortcut(const std::string& path) const;
    std::string ReadProfileString(const char* section, const char* key) const;

    Options options_;
    bool ntFamily_;
    FileRemover remover_;
    std::string suiteFolder_;
    char path_[MAX_PATH] = "";
    DirectoryMacros macros_;
    bool loaded_ = false;
    bool temporaryFile_ = false;
};

}  // namespace vd::legacy
