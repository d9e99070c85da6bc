#include "ini_header.h"

#include <cstring>

#include "keystream_cipher.h"
#include "md5.h"
#include "protected_blob.h"
#include "status_codes.h"

namespace vd {

IniValueHeader ParseIniValueHeader(const uint8_t raw[kIniHeaderSize]) {
    IniValueHeader h;
    memcpy(h.magic, raw, 4);
    h.version = ReadLe32(raw + 4);
    h.length = ReadLe32(raw + 8);
    h.type = ReadLe32(raw + 12);
    h.isProtected = ReadLe32(raw + 16);
    memcpy(h.check, raw + 20, 16);
    return h;
}

void FormatIniValueHeader(const IniValueHeader& h, uint8_t raw[kIniHeaderSize]) {
    memcpy(raw, h.magic, 4);
    WriteLe32(raw + 4, h.version);
    WriteLe32(raw + 8, h.length);
    WriteLe32(raw + 12, h.type);
    WriteLe32(raw + 16, h.isProtected);
    memcpy(raw + 20, h.check, 16);
}

uint32_t UnprotectIniValue(const IniValueHeader& header, uint8_t* stored, uint32_t size) {
    uint8_t digest[Md5::kDigestSize];
    Md5::Digest(stored, size, digest);
    if (memcmp(digest, header.check, sizeof(digest)) != 0) return kErrInvalidData;
    if (header.length != size) return kErrInvalidData;
    if (memcmp(header.magic, kProtectedMagic, 4) != 0) return kErrInvalidData;
    KeystreamCipher cipher(kIniValueKey, sizeof(kIniValueKey) - 1, 1);
    return cipher.Decipher(stored, stored, size) ? kOk : kErrDecipher;
}

uint32_t ProtectIniValue(IniValueHeader& header, uint8_t* value, uint32_t size) {
    KeystreamCipher cipher(kIniValueKey, sizeof(kIniValueKey) - 1, 1);
    if (!cipher.Encipher(value, value, size)) return kErrEncipher;
    memcpy(header.magic, kProtectedMagic, 4);
    header.version = kProtectedVersion;
    header.length = size;
    header.isProtected = 1;
    Md5::Digest(value, size, header.check);
    return kOk;
}

}  // namespace vd
