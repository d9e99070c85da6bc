#pragma once
// The rules of a welcome-page registration that need no Windows: the item
// lists of "Background", "Template" and "Procedure", resource and procedure
// identifiers, whether a page is complete, and where it goes in the page list.
#include <cstdint>
#include <string>
#include <vector>

namespace vd::agent::wizard {

// One compound value: the module and the resource (or export) in it.
struct ModuleItem {
    std::string dll;
    std::string resource;
    bool given() const { return !dll.empty() && !resource.empty(); }
};

// "DLLPath=<path>,<resourceName>=<id>": items separated by ",", names
// compared without regard to case, blanks around names and values ignored.
// An item without "=", with an empty value or with another name makes the
// whole text invalid (false). Empty text is a valid list with no items.
bool ParseItemList(const std::string& text, const char* resourceName, ModuleItem* out);

// A resource identifier: digits only is a number (1 to 65535), anything else
// non-empty a name.
struct ResourceId {
    bool valid = false;
    bool isNumber = false;
    uint16_t number = 0;
    std::string name;
};
ResourceId ParseResourceId(const std::string& text);

// An exported procedure: digits only is an ordinal (its low 16 bits), anything
// else non-empty a name.
struct ProcedureId {
    bool valid = false;
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::string name;
};
ProcedureId ParseProcedureId(const std::string& text);

// The values of one "WoW" key as stored (missing values flagged).
struct StoredRegistration {
    bool hasBackground = false;
    std::string background;
    bool hasTemplate = false;
    std::string templ;
    bool hasProcedure = false;
    std::string procedure;
    std::string title;
    bool hasClass = false;
    uint32_t classValue = 0;
};

// A page ready for the list.
struct PageRegistration {
    std::string appId;  // "hub" for the suite's own page
    ModuleItem background;
    ModuleItem templ;      // both empty for a picture-only page
    ModuleItem procedure;  // likewise
    std::string title;
    bool hasClass = false;
    int32_t classKey = 0;  // the sort key, compared signed
    bool pictureOnly() const { return !templ.given(); }
};

// Why a registration is not a page, in the order the checks are made.
enum class RegistrationFault {
    None,
    NoBackground,           // the value is missing: not logged
    Background,             // "Invalid 'Background' ..."
    Title,                  // "Invalid 'Title' ..."
    Template,               // "Invalid 'Template' ..."
    Procedure,              // "Invalid 'Procedure' ..."
    TemplateWithoutProcedure,  // "Either Invalid 'Background' or invalid 'Template' ..."
};
RegistrationFault CheckRegistration(const StoredRegistration& stored, PageRegistration* page);

// Where `page` goes: before the first listed page whose key is greater (a page
// without key counts as -1), or at the end (the list's size) when there is
// none or `page` has no key.
size_t InsertPosition(const std::vector<PageRegistration>& list, const PageRegistration& page);

}  // namespace vd::agent::wizard
