// The readers of signed answers: the administrator's key file, the answer's
// signature header and its content digests, each given the whole input.
// What they accept must be what they promise: at most four keys with
// distinct ids and uncompressed points, key ids and channels within the key
// id rule, each channel once.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "update/answer_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const vd::AnswerKeys read = vd::ReadAnswerKeys(text);
    if (read.keys.size() > vd::kMaxAnswerKeys) abort();
    for (size_t i = 0; i < read.keys.size(); ++i) {
        if (!vd::IsKeyId(read.keys[i].id) || read.keys[i].point[0] != 0x04) abort();
        for (size_t j = 0; j < i; ++j)
            if (read.keys[j].id == read.keys[i].id) abort();
    }

    vd::AnswerSignature signature;
    if (vd::ParseSignatureHeader(text, &signature).empty() && !vd::IsKeyId(signature.keyId)) abort();

    std::vector<vd::ContentDigest> digests;
    if (vd::ParseContentDigests(text, &digests).empty()) {
        if (digests.empty()) abort();
        for (size_t i = 0; i < digests.size(); ++i) {
            if (!vd::IsKeyId(digests[i].channel)) abort();
            for (size_t j = 0; j < i; ++j)
                if (digests[j].channel == digests[i].channel) abort();
        }
    }
    return 0;
}
