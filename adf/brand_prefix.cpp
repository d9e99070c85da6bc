/*
 * Removes the suite's brand word from an application's display name.
 */
#include "brand_prefix.h"

namespace vd::adf {

std::string StripBrandPrefix(const std::string& name) {
    // Checking "VandrelNet" first keeps "VandrelNet Shield" from becoming "Net Shield".
    static const char* const kBrands[] = {"VandrelNet", "Vandrel"};  // longer one first
    for (const char* brand : kBrands) {
        const std::string prefix(brand);
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        size_t cut = prefix.size();
        if (cut < name.size() && name[cut] == ' ') ++cut;
        return name.substr(cut);
    }
    return name;
}

}  // namespace vd::adf
