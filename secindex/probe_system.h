#pragma once
// What detection needs from the machine, behind one seam: the Windows build
// answers with registry, file and version-resource calls; tests may answer
// from tables. Registry keys are under HKEY_LOCAL_MACHINE.
#include <cstdint>
#include <string>
#include <vector>

namespace vd::secindex {

class ProbeSystem {
public:
    virtual ~ProbeSystem() = default;

    virtual std::string ProgramFilesFolder() = 0;  // "" when unknown
    virtual std::string WindowsFolder() = 0;
    virtual std::string SystemFolder() = 0;
    virtual bool IsNtFamily() = 0;
    virtual unsigned AnsiCodePage() = 0;
    virtual uint32_t NowUtc() = 0;  // seconds since 1970

    virtual bool KeyExists(const std::string& key) = 0;
    // A value of any type as text (terminated after its data); value null
    // means the key's default value. False when missing or unreadable.
    virtual bool ReadValue(const std::string& key, const char* value, std::string* out) = 0;
    virtual bool ReadBinaryValue(const std::string& key, const char* value, std::vector<uint8_t>* out) = 0;
    // The registered server file of a COM class (InprocServer32, else LocalServer32).
    virtual bool ClassServerPath(const char* clsid, std::string* out) = 0;
    // The suite antivirus's display name from its application key.
    virtual bool SuiteAntivirusName(std::string* out) = 0;
    // The "State" value of one of the suite's applications, when it has one.
    virtual bool SuiteApplicationState(unsigned category, uint32_t* state) = 0;

    // False when the file does not exist; ms/ls 0 when it has no version resource.
    virtual bool FileVersion(const std::string& path, uint32_t* versionMS, uint32_t* versionLS) = 0;
    // Newest last-write time of the files matching a wildcard pattern; 0 for none.
    virtual uint32_t NewestWriteTime(const std::string& pattern) = 0;
    virtual bool IsDirectory(const std::string& path) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    virtual std::string IniString(const std::string& file, const char* section, const char* key,
                                  const char* fallback) = 0;
    // Section names in file order; false when the file cannot be read whole.
    virtual bool IniSectionNames(const std::string& file, std::vector<std::string>* out) = 0;
    // The latest-versions file, when one exists.
    virtual bool LatestVersionsFile(std::string* path) = 0;

    // A local wall-clock time converted to UTC seconds; false when invalid.
    virtual bool LocalToUtc(int year, int month, int day, int hour, int minute, int second,
                            uint32_t* utc) = 0;
};

// The description texts: the suite's message table, filled with arguments.
class MessageTexts {
public:
    virtual ~MessageTexts() = default;
    virtual bool Load() = 0;  // false when the message table is not available
    virtual void Unload() = 0;
    // args null: insert markers stay as written. False when there is no such message.
    virtual bool Format(uint32_t id, const std::vector<std::string>* args, std::string* out) = 0;
};

}  // namespace vd::secindex
