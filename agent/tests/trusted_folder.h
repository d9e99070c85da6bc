#pragma once
// A scratch folder inside the suite maker's folder under Program Files, where
// values that name code may point: tests copy programs and DLLs there.
// Removed with the object.
#include <string>
#include <vector>

namespace vd::agent::testing {

class TrustedFolder {
public:
    explicit TrustedFolder(const char* name);
    ~TrustedFolder();
    TrustedFolder(const TrustedFolder&) = delete;
    TrustedFolder& operator=(const TrustedFolder&) = delete;

    const std::string& dir() const { return dir_; }
    std::string File(const std::string& name) const { return dir_ + "\\" + name; }
    // The short (8.3) form of a file in the folder.
    std::string ShortFile(const std::string& name) const;
    // Copies a module of the build (BinDir) into the folder under `as`
    // (its own name when empty); the copy's path.
    std::string CopyFromBuild(const char* module, const char* as = nullptr) const;
    // The lines a recording module appended to "<file>.calls".
    std::vector<std::string> Calls(const std::string& name) const;

    // The maker's folder that holds it.
    const std::string& maker() const { return maker_; }

private:
    std::string maker_;
    bool makerCreated_ = false;
    std::string dir_;
};

}  // namespace vd::agent::testing
