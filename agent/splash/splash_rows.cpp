#include "splash_rows.h"

#include <cctype>
#include <cstdlib>

namespace vd::agent::splash {

const RowSpec kRows[kRowCount] = {
    {"KDR", 1, 1015, 5124, "SOFTWARE\\VandrelNet\\Tarnix Online"},
    {"TWL", 2, 5119, 5123, "SOFTWARE\\VandrelNet\\Palisade"},
    {"JYN", 3, 5120, 5125, "SOFTWARE\\VandrelNet\\Cloakwell"},
    {"GXE", 4, 5121, 5126, "SOFTWARE\\VandrelNet\\Mailbane"},
};

namespace {

constexpr int kTwl = 1;
constexpr uint16_t kAbsentPicture = 221, kEnabledPicture = 225, kDisabledPicture = 229;
constexpr uint16_t kPlusEnabled = 237, kPlusDisabled = 238, kIniPlusPicture = 242;
constexpr uint32_t kStatusPresent = 1015, kStatusEnabled = 1016, kStatusDisabled = 1017, kStatusIniPlus = 1039;

uint32_t ProductMessage(int row, const RowFacts& facts) {
    switch (row) {
    case 0: return facts.editionFlag ? 1041 : 1040;
    case 1: return facts.plus ? 1043 : 1042;
    case 2: return 1044;
    default: return 1045;
    }
}

int EffectiveState(const RowFacts& facts) {
    if (facts.state == 1 || facts.state == 0 || facts.state == 8) return facts.state;
    return facts.legacyPresent ? 8 : kRowAbsent;
}

bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

uint16_t PictureNumber(const std::string& text) {
    if (text.empty() || text.size() > 5) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

RowPlan PlanRow(int row, const RowFacts& facts) {
    RowPlan plan;
    plan.state = EffectiveState(facts);
    plan.productMessage = ProductMessage(row, facts);
    const bool plusPictures = row == kTwl && facts.plus;
    switch (plan.state) {
    case 1:
        plan.picture = plusPictures ? kPlusEnabled : kEnabledPicture + row;
        plan.statusMessage = kStatusEnabled;
        break;
    case 0:
        plan.picture = plusPictures ? kPlusDisabled : kDisabledPicture + row;
        plan.statusMessage = kStatusDisabled;
        break;
    case 8:
        plan.picture = plusPictures ? kPlusEnabled : kEnabledPicture + row;
        plan.statusMessage = kStatusPresent;
        break;
    default:
        if (row == kTwl && facts.iniPlus) {
            plan.picture = kIniPlusPicture;
            plan.statusMessage = kStatusIniPlus;
            plan.productMessage = 1043;
        } else {
            plan.picture = kAbsentPicture + row;
        }
    }
    plan.revealed = plan.state != kRowAbsent || facts.showTab;
    return plan;
}

OwnPictures ParseOwnPictures(const std::string& text) {
    OwnPictures pictures;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals + 1 == item.size()) break;
        const std::string name = item.substr(0, equals), value = item.substr(equals + 1);
        if (SameName(name, "src"))
            pictures.dll = value;
        else if (SameName(name, "eimage"))
            pictures.enabledImage = PictureNumber(value);
        else if (SameName(name, "dimage"))
            pictures.disabledImage = PictureNumber(value);
        else
            break;
        start = end + 1;
    }
    return pictures;
}

uint16_t OwnPictureFor(const OwnPictures& pictures, int state) {
    if (pictures.dll.empty()) return 0;
    if (state == 1) return pictures.enabledImage;
    if (state == 0) return pictures.disabledImage;
    return 0;
}

std::string FillStatusLine(const std::string& format, const std::string& name, size_t capacity) {
    std::string line;
    size_t marker = format.find("%s");
    const size_t numbered = format.find("%1");
    if (numbered < marker) marker = numbered;
    if (marker == std::string::npos)
        line = format;
    else
        line = format.substr(0, marker) + name + format.substr(marker + 2);
    if (capacity == 0) return std::string();
    if (line.size() > capacity - 1) line.resize(capacity - 1);
    return line;
}

}  // namespace vd::agent::splash
