#include <gtest/gtest.h>

#include "page_registration.h"

namespace vd::agent::wizard {
namespace {

TEST(WelcomePageItems, ParseTheListOrRefuseIt) {
    struct Row {
        const char* text;
        bool ok;
        const char* dll;
        const char* resource;
    };
    const Row rows[] = {
        {"DLLPath=C:\\Pages\\a.dll,Background=101", true, "C:\\Pages\\a.dll", "101"},
        {"background=WELCOME, dllpath=C:\\a.dll", true, "C:\\a.dll", "WELCOME"},
        {"DLLPath=C:\\a.dll", true, "C:\\a.dll", ""},
        {"", true, "", ""},
        {"DLLPath=C:\\a.dll,Background", false, "", ""},      // an item without "="
        {"DLLPath=C:\\a.dll,Background=", false, "", ""},     // an empty value
        {"DLLPath=C:\\a.dll,Picture=1", false, "", ""},       // another name
        {"DLLPath=C:\\a.dll,,Background=1", false, "", ""},   // an empty item
        {"DLLPath=C:\\a.dll,Background=1,", false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ModuleItem item;
        ASSERT_EQ(ParseItemList(row.text, "Background", &item), row.ok);
        if (!row.ok) continue;
        EXPECT_EQ(item.dll, row.dll);
        EXPECT_EQ(item.resource, row.resource);
    }
}

TEST(WelcomePageItems, ResourceAndProcedureIdentifiers) {
    struct Row {
        const char* text;
        bool resourceValid;
        bool isNumber;
        unsigned number;
        bool procedureValid;
        unsigned ordinal;
    };
    const Row rows[] = {
        {"101", true, true, 101, true, 101},
        {"0", false, false, 0, false, 0},
        {"65535", true, true, 65535, true, 65535},
        {"65537", false, false, 0, true, 1},              // an ordinal keeps its low 16 bits
        {"99999999999999999999", false, false, 0, true, 65535},  // 10^20 - 1 modulo 65536
        {"WELCOME", true, false, 0, true, 0},
        {"12a", true, false, 0, true, 0},                 // not digits only: a name
        {"", false, false, 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ResourceId resource = ParseResourceId(row.text);
        EXPECT_EQ(resource.valid, row.resourceValid);
        if (resource.valid) {
            EXPECT_EQ(resource.isNumber, row.isNumber);
            if (row.isNumber) {
                EXPECT_EQ(resource.number, row.number);
            } else {
                EXPECT_EQ(resource.name, row.text);
            }
        }
        const ProcedureId procedure = ParseProcedureId(row.text);
        EXPECT_EQ(procedure.valid, row.procedureValid);
        if (procedure.valid && procedure.isOrdinal) {
            EXPECT_EQ(procedure.ordinal, row.ordinal);
        }
    }
}

TEST(WelcomePageRegistration, CompletePagesAndTheFaultOfTheOthers) {
    const char* kBack = "DLLPath=C:\\p.dll,Background=1";
    const char* kTemplate = "DLLPath=C:\\p.dll,Template=100";
    const char* kProcedure = "DLLPath=C:\\p.dll,Procedure=PageProc";
    struct Row {
        const char* what;
        const char* background;  // null: missing
        const char* templ;
        const char* procedure;
        const char* title;
        RegistrationFault fault;
    };
    const Row rows[] = {
        {"full page", kBack, kTemplate, kProcedure, "Welcome", RegistrationFault::None},
        {"picture only", kBack, nullptr, nullptr, "Welcome", RegistrationFault::None},
        {"no background value", nullptr, kTemplate, kProcedure, "Welcome", RegistrationFault::NoBackground},
        {"background without picture", "DLLPath=C:\\p.dll", kTemplate, kProcedure, "Welcome",
         RegistrationFault::Background},
        {"unreadable background", "C:\\p.dll", nullptr, nullptr, "Welcome", RegistrationFault::Background},
        {"no title", kBack, kTemplate, kProcedure, "", RegistrationFault::Title},
        {"template without module", kBack, "Template=100", kProcedure, "Welcome", RegistrationFault::Template},
        {"unreadable template", kBack, "DLLPath=C:\\p.dll;Template=100", kProcedure, "Welcome",
         RegistrationFault::Template},
        {"procedure without name", kBack, kTemplate, "DLLPath=C:\\p.dll", "Welcome", RegistrationFault::Procedure},
        {"template alone", kBack, kTemplate, nullptr, "Welcome", RegistrationFault::TemplateWithoutProcedure},
        {"procedure alone", kBack, nullptr, kProcedure, "Welcome", RegistrationFault::TemplateWithoutProcedure},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StoredRegistration stored;
        stored.hasBackground = row.background != nullptr;
        stored.background = row.background ? row.background : "";
        stored.hasTemplate = row.templ != nullptr;
        stored.templ = row.templ ? row.templ : "";
        stored.hasProcedure = row.procedure != nullptr;
        stored.procedure = row.procedure ? row.procedure : "";
        stored.title = row.title;
        PageRegistration page;
        EXPECT_EQ(CheckRegistration(stored, &page), row.fault);
        if (row.fault == RegistrationFault::None) {
            EXPECT_EQ(page.title, row.title);
            EXPECT_EQ(page.pictureOnly(), row.templ == nullptr);
        }
    }
}

// The suite's page goes in first; every application page is then inserted
// before the first page with a greater key, or appended.
std::string Order(const PageRegistration& suite, const std::vector<PageRegistration>& apps) {
    std::vector<PageRegistration> list{suite};
    for (const PageRegistration& app : apps) list.insert(list.begin() + InsertPosition(list, app), app);
    std::string order;
    for (const PageRegistration& page : list) order += (order.empty() ? "" : " ") + page.appId;
    return order;
}

PageRegistration Keyed(const char* id, int32_t key) {
    PageRegistration page;
    page.appId = id;
    page.hasClass = true;
    page.classKey = key;
    return page;
}

PageRegistration Unkeyed(const char* id) {
    PageRegistration page;
    page.appId = id;
    return page;
}

TEST(WelcomePageOrder, ByClassWithTheSuitePageFirstUnlessItsKeyIsGreater) {
    struct Row {
        const char* what;
        PageRegistration suite;
        std::vector<PageRegistration> apps;  // in enumeration order
        const char* order;
    };
    const Row rows[] = {
        {"suite without key", Unkeyed("hub"), {Keyed("A", 20), Keyed("B", 10), Unkeyed("C")}, "hub B A C"},
        {"suite at 15", Keyed("hub", 15), {Keyed("A", 20), Keyed("B", 10), Unkeyed("C")}, "B hub A C"},
        {"suite at 15, other enumeration", Keyed("hub", 15), {Keyed("B", 10), Unkeyed("C"), Keyed("A", 20)},
         "B hub C A"},
        {"equal keys keep their order", Keyed("hub", 5), {Keyed("A", 5), Keyed("B", 5)}, "hub A B"},
        {"negative keys go before pages without key", Unkeyed("hub"), {Keyed("A", -5)}, "A hub"},
        {"a key above 2^31 is negative", Keyed("hub", 1), {Keyed("A", static_cast<int32_t>(0x80000000u))},
         "A hub"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Order(row.suite, row.apps), row.order);
    }
}

}  // namespace
}  // namespace vd::agent::wizard
