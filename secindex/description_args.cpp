/*
 * Builds the insertion strings and the message numbers for one reason's explanation of a rated
 * product. DescriptionArguments chooses by reason what to insert: the product name, an age in
 * years, or two versions cut to the reason's depth. MessagesOf derives the title, text and advice
 * numbers from a per-category base.
 */
#include "description_args.h"

#include <cstdio>

namespace vd::secindex {

namespace {

// Whole years between a date and now, signed: a future date gives a negative count.
std::string Years(uint32_t now, uint32_t date) {
    // Reading the unsigned difference as signed makes a future date negative. 31536000 is 365 days
    // of seconds, and the division truncates toward zero, so 400 days gives 1 and minus 400 days
    // gives -1.
    const int32_t difference = int32_t(now - date);
    return std::to_string(difference / 31536000);
}

// A version with its first `parts` numbers (1 to 3).
std::string VersionText(const Version& version, int parts) {
    char text[32];
    // Any value of parts other than 1 or 2 prints three numbers.
    if (parts == 1)
        snprintf(text, sizeof(text), "%d", version.major);
    else if (parts == 2)
        snprintf(text, sizeof(text), "%d.%d", version.major, version.minor);
    else
        snprintf(text, sizeof(text), "%d.%d.%d", version.major, version.minor, version.build);
    return text;
}

}  // namespace

std::vector<std::string> DescriptionArguments(Category category, unsigned reason, const RatedProduct& rated,
                                              uint32_t now) {
    const std::string& name = rated.product.name;
    const Version& local = rated.product.version;
    const Version& latest = rated.latest.version;
    switch (reason) {
        case kReasonSuiteBehind:
            return category == kAntivirus ? std::vector<std::string>{name} : std::vector<std::string>{};
        case kReasonUpToDate:
        case kReasonSuiteDisabled:
            return {name};
        case kReasonProductOld: {
            const std::string years = Years(now, rated.product.productDate);
            // The same year count fills both %2 and %3.
            return {name, years, years};
        }
        case kReasonMajorBehind:
            return {name, VersionText(local, 1), VersionText(latest, 1)};
        case kReasonMinorBehind:
        case kReasonBuildBehind: {
            // For example, local 4.1.7 and latest 4.2.3 with kReasonMinorBehind give {name, "4.1",
            // "4.2", "4.2"}.
            const int parts = reason == kReasonMinorBehind ? 2 : 3;
            return {name, VersionText(local, parts), VersionText(latest, parts), VersionText(latest, parts)};
        }
        case kReasonNoSignatures:
        case kReasonSignaturesOver365Days:
        case kReasonSignaturesOver90Days:
        case kReasonSignaturesOver14Days:
            return category == kAntivirus ? std::vector<std::string>{name} : std::vector<std::string>{};
        case kReasonSignaturesOver730Days: {
            if (category != kAntivirus) return {};
            const std::string years = Years(now, rated.product.signatureDate);
            return {name, years, years};
        }
        default:
            return {};
    }
}

DescriptionMessages MessagesOf(Category category, unsigned reason, bool suiteAntivirusBehind) {
    static const uint32_t kBase[kCategoryCount] = {10000, 12000, 14000, 16000};
    const uint32_t base = kBase[category];
    // Titles, texts and advice lie 500 apart: category index 1 with reason 7 gives 12007, 12507
    // and 13007.
    DescriptionMessages messages{base + reason, base + 500 + reason, base + 1000 + reason};
    if (category == kAntivirus && suiteAntivirusBehind) messages.advice = kSuiteAntivirusBehindAdvice;
    return messages;
}

}  // namespace vd::secindex
