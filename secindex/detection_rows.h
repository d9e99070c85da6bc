#pragma once
// The vendor tables of product detection: where each known security product
// keeps its install folder, program file and signature files.
#include <cstddef>
#include <cstdint>

#include "index_types.h"

namespace vd::secindex {

enum class Base : uint8_t { None, ProgramFiles, Windows };
struct Folder {
    Base base = Base::None;
    const char* sub = nullptr;  // "" = the base folder itself
};

enum class SourceKind : uint8_t {
    None,
    Value,              // the registry value names the folder
    FolderOfValue,      // the registry value names a file; its folder is used
    ClassServerFolder,  // the folder of a COM class's server (key = class id)
    ClassServerFile,    // the server file itself is the program file
};
struct Source {
    SourceKind kind = SourceKind::None;
    const char* key = nullptr;
    const char* value = nullptr;  // null = the key's default value
};

enum class SignatureKind : uint8_t { None, Pattern, Symantec, ComputerAssociates, AhnLab };
struct Signature {
    SignatureKind kind = SignatureKind::None;
    const char* pattern = nullptr;
    Source folder;    // a registry value naming the signature folder ...
    Folder fallback;  // ... else this folder; neither = the product folder
};

enum class Platform : uint8_t { Any, NtOnly, NotNt };

enum RowFlags : unsigned {
    kRowIfPreviousMissing = 1,  // probed only when the vendor's previous row was not found
    kRowProgramMajor = 2,       // default folders: each program in every folder before the next program
    kRowSuiteName = 4,          // the suite antivirus's own display name when it has one
    kRowFirstPresentSource = 8, // a later source only when the earlier values are missing
};

struct DetectionRow {
    unsigned vendor;
    uint32_t code;
    const char* name;
    Platform platform;
    unsigned flags;
    Source sources[3];             // tried in order until one leads to the program
    Folder defaults[2];            // used when no source gave a folder
    const char* programs[2];       // in the registry folder
    const char* defaultPrograms[2];  // in default folders; empty = the same as programs
    const char* minimumVersion;    // "a,b,c,d" or null
    Signature signature;
};

constexpr unsigned kVendorCount = 16;
extern const char* const kVendorRootKeys[kVendorCount];
// Vendors whose rows are probed even when their root key is missing.
bool ProbedWithoutRootKey(unsigned vendor);

struct RowTable {
    const DetectionRow* rows;
    size_t count;
};
RowTable RowsOfCategory(Category category);

}  // namespace vd::secindex
