#include "splash_facts.h"

#include "adf/brand_prefix.h"
#include "customization/customization.h"
#include "support/settings.h"
#include "support/trusted_files.h"

namespace vd::agent::splash {
namespace {

std::string AppKey(int row) { return std::string("Apps\\") + kRows[row].appId; }

bool PlainDwordIsOne(const char* keyPath, const char* name) {
    DWORD type = 0, value = 0, size = sizeof(value);
    return ReadSetting(HKEY_LOCAL_MACHINE, keyPath, name, &type, &value, &size, 0) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof(value) && value == 1;
}

// The application's own picture, from a DLL mapped as data (its code never runs).
GdiObject LoadOwnPicture(int row, int state) {
    char text[520] = "";
    if (ReadAgentProtectedString(AppKey(row).c_str(), "Splash", text, sizeof(text)) != ERROR_SUCCESS)
        return GdiObject();
    const OwnPictures pictures = ParseOwnPictures(text);
    const uint16_t id = OwnPictureFor(pictures, state);
    if (!id || !IsLocalFile(pictures.dll.c_str())) return GdiObject();
    Library module(LoadLibraryExA(pictures.dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return GdiObject();
    return GdiObject(LoadImageA(module.get(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
}

}  // namespace

RowFacts GatherRowFacts(int row, const LegacyLibrary& legacy) {
    RowFacts facts;
    facts.state = ApplicationState(static_cast<AppIndex>(row));
    if (facts.state == kAppStateUnknown) facts.legacyPresent = legacy.GetAppVersion(kRows[row].kind) != 0;
    facts.showTab = ReadIniFlag("ShowTabs", kRows[row].appId, 1) != 0;
    if (row == kAppKdr) facts.editionFlag = AntivirusEditionFlag();
    if (row == kAppTwl) {
        facts.plus = PlainDwordIsOne(kRows[row].productKey, "Plus");
        facts.iniPlus = ReadIniFlag("TWL", "Plus", 0) != 0;
    }
    return facts;
}

GdiObject LoadRowPicture(int row, const RowPlan& plan, const ResourceModule& resources) {
    GdiObject own = LoadOwnPicture(row, plan.state);
    if (own) return own;
    return GdiObject(resources.LoadModuleImage(plan.picture, IMAGE_BITMAP, 0, 0, 0));
}

std::string RowStatusLine(int row, const RowPlan& plan, const ResourceModule& resources, size_t capacity) {
    if (!plan.statusMessage) return std::string();
    char format[MAX_PATH] = "";
    resources.FormatModuleMessage(plan.statusMessage, format, sizeof(format), nullptr);
    char name[MAX_PATH] = "";
    ReadAgentProtectedString(AppKey(row).c_str(), "AppName", name, sizeof(name));
    std::string display = adf::StripBrandPrefix(name);
    if (display.empty()) {
        char product[MAX_PATH] = "";
        resources.FormatModuleMessage(plan.productMessage, product, sizeof(product), nullptr);
        display = product;
    }
    return FillStatusLine(format, display, capacity);
}

}  // namespace vd::agent::splash
