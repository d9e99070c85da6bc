#include "product_scanner.h"

#include <algorithm>
#include <cstdio>


namespace vd::secindex {

namespace {

std::string Join(const std::string& folder, const char* name) {
    if (!name || !*name) return folder;
    return folder + "\\" + name;
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "a,b,c,d" or "a.b.c.d" as version dwords; false with fewer than four parts.
bool VersionTextToDwords(const char* text, uint32_t* ms, uint32_t* ls) {
    char copy[50];
    snprintf(copy, sizeof(copy), "%s", text);
    unsigned long parts[4];
    size_t count = 0;
    for (char* token = copy; count < 4;) {
        char* end = token;
        parts[count++] = strtoul(token, &end, 10);
        if (*end != ',' && *end != '.') break;
        token = end + 1;
    }
    if (count < 4) return false;
    *ms = uint32_t(parts[0] << 16 | (parts[1] & 0xFFFF));
    *ls = uint32_t(parts[2] << 16 | (parts[3] & 0xFFFF));
    return true;
}

// A SYSTEMTIME as stored in a registry value, little-endian words.
bool SystemTimeFields(const std::vector<uint8_t>& bytes, int fields[8]) {
    if (bytes.size() < 16) return false;
    for (int i = 0; i < 8; ++i) fields[i] = bytes[2 * i] | bytes[2 * i + 1] << 8;
    return true;
}

}  // namespace

uint32_t ProductScanner::Initialize() {
    if (initialized_) return kIndexAlreadyInitialized;
    suiteAntivirusBehind_ = false;
    programFiles_ = system_.ProgramFilesFolder();
    windows_ = system_.WindowsFolder();
    system32_ = system_.SystemFolder();
    nt_ = system_.IsNtFamily();
    codePage_ = system_.AnsiCodePage();
    if (programFiles_.empty() || windows_.empty()) return kIndexNoFolders;
    const uint32_t loaded = latest_.Load(system_);
    if (loaded != kIndexOk) return loaded;

    initialized_ = true;
    for (unsigned vendor = 0; vendor < kVendorCount; ++vendor) {
        if (!system_.KeyExists(kVendorRootKeys[vendor]) && !ProbedWithoutRootKey(vendor)) continue;
        for (unsigned category = 0; category < kCategoryCount; ++category)
            ProbeVendor(Category(category), vendor);
    }
    now_ = system_.NowUtc();
    return kIndexOk;
}

void ProductScanner::Reset() {
    for (auto& list : lists_) list.clear();
    latest_ = LatestVersionsTable();
    now_ = 0;
    codePage_ = 0;
    programFiles_.clear();
    initialized_ = false;
}

uint32_t ProductScanner::AddProduct(uint32_t code, uint32_t versionMS, uint32_t versionLS,
                                    uint32_t productDate, uint32_t signatureDate, const char* name) {
    if (!initialized_) return kIndexNotInitialized;
    if (!name || !*name) return kIndexBadArgument;
    const unsigned category = CategoryOfCode(code);
    if (category >= kCategoryCount) return kIndexNoCategory;
    DetectedProduct product;
    product.code = code;
    product.version = VersionFromDwords(versionMS, versionLS);
    product.productDate = productDate;
    product.signatureDate = signatureDate;
    product.name = name;
    lists_[category].push_back(std::move(product));
    return kIndexOk;
}

std::vector<const DetectionRow*> ProductScanner::RowsInProbingOrder(Category category, unsigned vendor) const {
    std::vector<const DetectionRow*> rows;
    const RowTable table = RowsOfCategory(category);
    for (size_t i = 0; i < table.count; ++i)
        if (table.rows[i].vendor == vendor) rows.push_back(&table.rows[i]);
    // Japanese systems carry the product under its local name first.
    if (category == kAntivirus && vendor == 3 && codePage_ == 932 && rows.size() >= 2)
        std::swap(rows[0], rows[1]);
    return rows;
}

void ProductScanner::ProbeVendor(Category category, unsigned vendor) {
    bool previousFound = false;
    for (const DetectionRow* row : RowsInProbingOrder(category, vendor)) {
        if ((row->flags & kRowIfPreviousMissing) && previousFound) {
            previousFound = true;  // the fallback row stands in for the one that was found
            continue;
        }
        if ((row->platform == Platform::NtOnly && !nt_) || (row->platform == Platform::NotNt && nt_)) {
            previousFound = false;
            continue;
        }
        Found found;
        previousFound = ProbeRow(*row, &found);
        if (!previousFound) continue;
        std::string name = row->name;
        std::string suiteName;
        if ((row->flags & kRowSuiteName) && system_.SuiteAntivirusName(&suiteName) && !suiteName.empty())
            name = suiteName;
        // A record that cannot be added is left out; detection goes on.
        AddProduct(row->code, found.versionMS, found.versionLS, found.productDate, found.signatureDate,
                   name.c_str());
    }
}

bool ProductScanner::ReadSource(const Source& source, std::string* folder, std::string* file) {
    std::string text;
    switch (source.kind) {
        case SourceKind::None:
            return false;
        case SourceKind::Value:
        case SourceKind::FolderOfValue:
            if (!system_.ReadValue(source.key, source.value, &text) || text.empty()) return false;
            if (source.kind == SourceKind::FolderOfValue) text = FolderOfPath(text);
            break;
        case SourceKind::ClassServerFolder:
        case SourceKind::ClassServerFile:
            if (!system_.ClassServerPath(source.key, &text) || text.empty()) return false;
            if (source.kind == SourceKind::ClassServerFile) *file = text.substr(text.find_last_of('\\') + 1);
            text = FolderOfPath(text);
            break;
    }
    if (!text.empty() && text.back() == '\\') text.pop_back();
    *folder = text;
    return true;
}

std::string ProductScanner::FolderPath(const Folder& folder) const {
    const std::string& base = folder.base == Base::Windows ? windows_ : programFiles_;
    return Join(base, folder.sub);
}

bool ProductScanner::MeetsMinimum(const DetectionRow& row, uint32_t ms, uint32_t ls) const {
    if (!row.minimumVersion) return true;
    uint32_t minMS = 0, minLS = 0;
    if (!VersionTextToDwords(row.minimumVersion, &minMS, &minLS)) return false;
    return ms > minMS || (ms == minMS && ls >= minLS);
}

bool ProductScanner::ProbeCandidates(const DetectionRow& row, const Candidates& candidates, Found* found) {
    for (const auto& [candidateFolder, program] : candidates) {
        const std::string path = Join(candidateFolder, program.c_str());
        uint32_t ms = 0, ls = 0;
        if (!system_.FileVersion(path, &ms, &ls) || !MeetsMinimum(row, ms, ls)) continue;
        found->versionMS = ms;
        found->versionLS = ls;
        found->productDate = system_.NewestWriteTime(path);
        found->signatureDate = SignatureDate(row.signature, candidateFolder);
        return true;
    }
    return false;
}

ProductScanner::Candidates ProductScanner::DefaultCandidates(const DetectionRow& row) const {
    Candidates candidates;
    const char* const* programs = row.defaultPrograms[0] ? row.defaultPrograms : row.programs;
    std::vector<std::string> folders;
    for (const Folder& f : row.defaults)
        if (f.base != Base::None) folders.push_back(FolderPath(f));
    if (row.flags & kRowProgramMajor) {
        for (int p = 0; p < 2; ++p)
            for (const std::string& f : folders)
                if (programs[p]) candidates.emplace_back(f, programs[p]);
    } else {
        for (const std::string& f : folders)
            for (int p = 0; p < 2; ++p)
                if (programs[p]) candidates.emplace_back(f, programs[p]);
    }
    return candidates;
}

bool ProductScanner::ProbeRow(const DetectionRow& row, Found* found) {
    // Registry alternatives are tried in order until one leads to the program:
    // a stale first value must not hide an install that a later one names.
    // The default folders serve only when no value names a folder at all.
    bool fromRegistry = false;
    for (const Source& source : row.sources) {
        if (source.kind == SourceKind::None) break;
        std::string folder, serverFile;
        if (!ReadSource(source, &folder, &serverFile)) continue;
        fromRegistry = true;
        Candidates candidates;
        if (!serverFile.empty()) candidates.emplace_back(folder, serverFile);
        for (const char* program : row.programs)
            if (program) candidates.emplace_back(folder, program);
        if (ProbeCandidates(row, candidates, found)) return true;
        if (row.flags & kRowFirstPresentSource) return false;
    }
    return !fromRegistry && ProbeCandidates(row, DefaultCandidates(row), found);
}

uint32_t ProductScanner::SignatureDate(const Signature& signature, const std::string& productFolder) {
    switch (signature.kind) {
        case SignatureKind::None:
            return 0;
        case SignatureKind::Pattern: {
            std::string folder, unused;
            if (!ReadSource(signature.folder, &folder, &unused))
                folder = signature.fallback.base != Base::None ? FolderPath(signature.fallback) : productFolder;
            return system_.NewestWriteTime(Join(folder, signature.pattern));
        }
        case SignatureKind::Symantec:
            return SymantecSignatureDate();
        case SignatureKind::ComputerAssociates: {
            uint32_t newest = 0;
            for (const char* name : {"VETMACRO.DAT", "VET.DA1", "BOOT.DAT"})
                newest = std::max(newest, system_.NewestWriteTime(Join(productFolder, name)));
            return newest;
        }
        case SignatureKind::AhnLab:
            return system_.NewestWriteTime(Join(system32_, "*.V3D"));
    }
    return 0;
}

uint32_t ProductScanner::SymantecSignatureDate() {
    std::string definitions;
    if (!system_.ReadValue("Software\\Symantec\\InstalledApps", "AVENGEDEFS", &definitions) ||
        definitions.empty())
        definitions = Join(programFiles_, "Common Files\\Symantec Shared\\VirusDefs");
    if (!definitions.empty() && definitions.back() == '\\') definitions.pop_back();
    const std::string info = Join(definitions, "definfo.dat");
    if (system_.FileExists(info)) {
        const std::string current = system_.IniString(info, "DefDates", "CurDefs", "CurDefs");
        if (!EqualsIgnoringCase(current.c_str(), "CurDefs")) {
            const std::string folder = Join(definitions, current.c_str());
            return system_.IsDirectory(folder) ? system_.NewestWriteTime(Join(folder, "*.DAT")) : 0;
        }
    }
    std::vector<uint8_t> bytes;
    int fields[8];
    if (!system_.ReadBinaryValue("Software\\Symantec\\Norton Antivirus\\VirusDefs\\LastUpdate", "LastUpdate",
                                 &bytes) ||
        !SystemTimeFields(bytes, fields))
        return 0;
    uint32_t utc = 0;
    // year, month, (day of week), day, hour, minute, second
    if (!system_.LocalToUtc(fields[0], fields[1], fields[3], fields[4], fields[5], fields[6], &utc)) return 0;
    return utc;
}

}  // namespace vd::secindex
