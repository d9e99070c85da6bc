#pragma once
// A test machine populated with other vendors' products from small tables:
// registry values, program files carrying real version resources, signature
// files with chosen ages and a latest-versions file. Everything it creates
// is removed again.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vd::secindex::testing {

// Paths may start with "%PF%", "%WIN%" or "%TMP%" (a scratch folder of the test).
struct FixtureValue {
    const char* key;   // under HKEY_LOCAL_MACHINE
    const char* name;  // null = default value
    const char* data;
};
struct FixtureFile {
    const char* path;
    const char* version;  // fixture module with this version ("4.1.0.4"), or null for a file without one
    int ageDays;          // last-write time this many days before now
};

class FixtureMachine {
public:
    FixtureMachine();
    ~FixtureMachine();
    FixtureMachine(const FixtureMachine&) = delete;
    FixtureMachine& operator=(const FixtureMachine&) = delete;

    void Values(const std::vector<FixtureValue>& values);
    void Files(const std::vector<FixtureFile>& files);
    // A latest-versions file named by the "DAW" news channel's content file.
    void LatestVersions(const char* iniText);
    void SuiteState(const char* appId, DWORD state);
    std::string Expand(const char* path) const;
    static uint32_t DaysAgo(int days);

private:
    void RemoveEverything();
    void CreateFolders(const std::string& filePath);

    std::string scratch_;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;  // in creation order
};

// The agent's class registered with its server in the test's folder, so that
// BnRes.dll is found beside it.
void RegisterAgentClassHere();
void UnregisterAgentClass();

}  // namespace vd::secindex::testing
