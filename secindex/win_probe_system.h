#pragma once
// The machine as detection sees it: registry, files, version resources and
// the clock, read-only; and the description texts from the suite's
// resource module.
#include <memory>

#include "probe_system.h"
#include "support/resource_module.h"

namespace vd::secindex {

class WindowsProbeSystem : public ProbeSystem {
public:
    std::string ProgramFilesFolder() override;
    std::string WindowsFolder() override;
    std::string SystemFolder() override;
    bool IsNtFamily() override;
    unsigned AnsiCodePage() override;
    uint32_t NowUtc() override;
    bool KeyExists(const std::string& key) override;
    bool ReadValue(const std::string& key, const char* value, std::string* out) override;
    bool ReadBinaryValue(const std::string& key, const char* value, std::vector<uint8_t>* out) override;
    bool ClassServerPath(const char* clsid, std::string* out) override;
    bool SuiteAntivirusName(std::string* out) override;
    bool SuiteApplicationState(unsigned category, uint32_t* state) override;
    bool FileVersion(const std::string& path, uint32_t* versionMS, uint32_t* versionLS) override;
    uint32_t NewestWriteTime(const std::string& pattern) override;
    bool IsDirectory(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    std::string IniString(const std::string& file, const char* section, const char* key,
                          const char* fallback) override;
    bool IniSectionNames(const std::string& file, std::vector<std::string>* out) override;
    bool LatestVersionsFile(std::string* path) override;
    bool LocalToUtc(int year, int month, int day, int hour, int minute, int second, uint32_t* utc) override;
};

class ModuleMessageTexts : public MessageTexts {
public:
    bool Load() override;
    void Unload() override;
    bool Format(uint32_t id, const std::vector<std::string>* args, std::string* out) override;

private:
    std::unique_ptr<ResourceModule> module_;
};

}  // namespace vd::secindex
