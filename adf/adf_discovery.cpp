/*
 * Finds definition files on disk and turns loaded definitions into icon-state entries.
 * ApplicationDefinitionFiles lists the App folder. DiscoverApplicationDefinitions loads each
 * listed file through LoadDefinition and keeps only the successes. LoadIconStateEntries then reads
 * the root attributes of the kept definitions.
 */
#include "adf.h"

namespace vd::adf {

const char kMainDefinitionName[] = "vdbastn.adf";

std::string DefaultMainDefinitionPath(const char* programDir) {
    return std::string(programDir) + "\\" + kMainDefinitionName;
}

std::vector<std::string> ApplicationDefinitionFiles(const char* programDir) {
    std::vector<std::string> files;
    const std::string folder = std::string(programDir) + "\\App";
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA((folder + "\\*.adf").c_str(), &found));
    // A missing App folder, or one with no match, yields an empty list rather than an error.
    if (!search) return files;
    do {
        // The pattern also matches folders named like "x.adf", so they are dropped here.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        files.push_back(folder + "\\" + found.cFileName);
    } while (FindNextFileA(search.get(), &found));
    return files;
}

size_t DiscoverApplicationDefinitions(const char* programDir, std::vector<Definition>* out) {
    // Earlier contents are discarded, so the returned count is the number loaded by this call.
    out->clear();
    for (const std::string& file : ApplicationDefinitionFiles(programDir)) {
        Definition definition;
        if (SUCCEEDED(LoadDefinition(file.c_str(), &definition))) out->push_back(std::move(definition));
    }
    return out->size();
}

std::vector<IconStateEntry> LoadIconStateEntries(const std::vector<Definition>& definitions) {
    std::vector<IconStateEntry> entries;
    for (const Definition& definition : definitions) {
        std::string name, clsidText, hasIconState;
        IconStateEntry entry;
        if (!ElementAttribute(definition.root.get(), "name", &name)) continue;
        if (!ElementAttribute(definition.root.get(), "clsid", &clsidText)) continue;
        // An all-zero class is refused the same way as malformed text.
        if (!ParseClsid(clsidText, &entry.clsid) || IsEqualCLSID(entry.clsid, CLSID{})) continue;
        if (!ElementAttribute(definition.root.get(), "hasiconstate", &hasIconState)) continue;
        if (hasIconState.empty() || hasIconState[0] != '1') continue;
        // Example: "VandrelNet Shield" becomes "Shield", and the name is then cut to MAX_PATH - 1
        // = 259 characters.
        entry.name = StripBrandPrefix(name).substr(0, MAX_PATH - 1);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace vd::adf
