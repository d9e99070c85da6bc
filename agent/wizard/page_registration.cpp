#include "page_registration.h"

#include <cctype>

namespace vd::agent::wizard {
namespace {

std::string Trimmed(const std::string& text, size_t begin, size_t end) {
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A decimal number of any length, kept modulo 2^32 (so its low 16 bits stay right).
uint32_t DecimalValue(const std::string& digits, bool* overflow) {
    uint64_t value = 0;
    *overflow = false;
    for (char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 0xFFFFFFFFull) {
            *overflow = true;
            value &= 0xFFFFFFFFull;
        }
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

bool ParseItemList(const std::string& text, const char* resourceName, ModuleItem* out) {
    *out = ModuleItem();
    if (Trimmed(text, 0, text.size()).empty()) return true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const size_t equals = text.find('=', start);
        if (equals == std::string::npos || equals >= end) return false;
        const std::string name = Trimmed(text, start, equals);
        const std::string value = Trimmed(text, equals + 1, end);
        if (value.empty()) return false;
        if (SameName(name, "DLLPath"))
            out->dll = value;
        else if (SameName(name, resourceName))
            out->resource = value;
        else
            return false;
        start = end + 1;
    }
    return true;
}

ResourceId ParseResourceId(const std::string& text) {
    ResourceId id;
    if (AllDigits(text)) {
        bool overflow = false;
        const uint32_t number = DecimalValue(text, &overflow);
        if (overflow || number == 0 || number > 0xFFFF) return id;
        id.isNumber = true;
        id.number = static_cast<uint16_t>(number);
    } else {
        if (text.empty()) return id;
        id.name = text;
    }
    id.valid = true;
    return id;
}

ProcedureId ParseProcedureId(const std::string& text) {
    ProcedureId id;
    if (AllDigits(text)) {
        bool overflow = false;
        id.ordinal = static_cast<uint16_t>(DecimalValue(text, &overflow) & 0xFFFF);
        id.isOrdinal = true;
        id.valid = id.ordinal != 0;
        return id;
    }
    id.name = text;
    id.valid = !text.empty();
    return id;
}

RegistrationFault CheckRegistration(const StoredRegistration& stored, PageRegistration* page) {
    if (!stored.hasBackground) return RegistrationFault::NoBackground;
    if (!ParseItemList(stored.background, "Background", &page->background) || !page->background.given())
        return RegistrationFault::Background;
    const bool templateParsed = ParseItemList(stored.hasTemplate ? stored.templ : "", "Template", &page->templ);
    const bool procedureParsed =
        ParseItemList(stored.hasProcedure ? stored.procedure : "", "Procedure", &page->procedure);
    if (stored.title.empty()) return RegistrationFault::Title;
    page->title = stored.title;
    page->hasClass = stored.hasClass;
    page->classKey = static_cast<int32_t>(stored.classValue);

    // A value that is there but cannot be read is as bad as one with an item missing.
    const auto halfGiven = [](const ModuleItem& item) { return item.dll.empty() != item.resource.empty(); };
    if (!templateParsed || halfGiven(page->templ)) return RegistrationFault::Template;
    if (!procedureParsed || halfGiven(page->procedure)) return RegistrationFault::Procedure;
    if (page->templ.given() != page->procedure.given()) return RegistrationFault::TemplateWithoutProcedure;
    return RegistrationFault::None;
}

size_t InsertPosition(const std::vector<PageRegistration>& list, const PageRegistration& page) {
    if (!page.hasClass) return list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const int32_t listed = list[i].hasClass ? list[i].classKey : -1;
        if (listed > page.classKey) return i;
    }
    return list.size();
}

}  // namespace vd::agent::wizard
