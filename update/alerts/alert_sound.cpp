#include "update/alerts/alert_sound.h"

#include <cstring>

#include "interfaces/suite_classes.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/resource_module.h"
#include "support/settings.h"
#include "support/wide_text.h"
#include "update/update_log.h"
#include "vghtml.h"

namespace vd::alerts {

namespace {

struct SoundSettings {
    const char* nameValue;
    const char* switchValue;
    const char* defaultName;
};

SoundSettings SettingsOf(AlertSound sound) {
    if (sound == AlertSound::Security) return {"SecurityAlertSoundName", "PlaySecurityAlertSound", "secalert.wav"};
    return {"UpdateAlertSoundName", "PlayUpdateAlertSound", "updalert.wav"};
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool IsBareWaveName(const std::string& name) {
    if (name.size() < 5 || name.size() > 259 || name.find_first_of("\\/:") != std::string::npos) return false;
    if (name == "." || name == ".." || name.find("..") != std::string::npos) return false;
    return _stricmp(name.c_str() + name.size() - 4, ".wav") == 0;
}

DWORD VDP_ExtractFile(const std::string& package, const std::string& name) {
    if (package.empty() || name.empty() || name.find_first_of("\\/:") != std::string::npos ||
        name.find("..") != std::string::npos || name == ".")
        return 87;
    if (!FileExists(package)) return 2;
    const std::string destination = Folder(package) + "\\" + name;
    ComApartment apartment;
    ComPtr<IVgHtmlHost> host;
    HRESULT hr = CoCreateInstance(kHtmlHostClassId, nullptr, CLSCTX_ALL, IID_IVgHtmlHost, host.receiveVoid());
    if (FAILED(hr) || !host) {
        UpdateLog("VDP_ExtractFile: CoCreateInstance() failed with error = %x", unsigned(hr));
        return DWORD(hr);
    }
    Bstr key(SysAllocString(kAccessKey));
    Bstr source(SysAllocString(Widen(("vdp://" + package + "::" + name).c_str()).c_str()));
    Bstr target(SysAllocString(Widen(destination.c_str()).c_str()));
    hr = host->ExtractFile(key.get(), source.get(), target.get());
    return hr == S_OK ? 0 : DWORD(hr);
}

std::string AlertSoundFile(const PresentationContext& context, AlertSound sound) {
    const SoundSettings settings = SettingsOf(sound);
    DWORD play = 1;
    if (ReadAgentProtectedDword("Alert", settings.switchValue, &play) == 0 && play == 0) return std::string();
    char stored[300] = "";
    std::string name = settings.defaultName;
    if (ReadAgentProtectedString("Alert", settings.nameValue, stored, sizeof(stored)) == 0 && *stored) {
        if (IsBareWaveName(stored))
            name = stored;
        else
            UpdateLog("Alert sound name '%.200s' is not a bare .wav file name; using '%s'.", stored, settings.defaultName);
    }
    char directory[MAX_PATH] = "";
    DWORD size = sizeof(directory);
    if (ModuleDirectory(directory, &size) != 0) return std::string();
    const std::string path = std::string(directory) + "\\" + name;
    if (!FileExists(path) && context.resources) {
        const DWORD extracted = VDP_ExtractFile(context.resources->path(), name);
        if (extracted) UpdateLog("VDP_ExtractFile of '%s' failed: %x", name.c_str(), unsigned(extracted));
    }
    return FileExists(path) ? path : std::string();
}

}  // namespace vd::alerts
