#pragma once
// The header kept beside a value of an INI customization file (key "_" + the
// value's key): "VDRG", version 1, stored length N, type (1 string, 4 number,
// else binary), protected flag, MD5 over the N stored bytes.
#include <cstddef>
#include <cstdint>

namespace vd {

constexpr size_t kIniHeaderSize = 36;
constexpr uint32_t kIniTypeString = 1;
constexpr uint32_t kIniTypeNumber = 4;

struct IniValueHeader {
    uint8_t magic[4];
    uint32_t version;
    uint32_t length;
    uint32_t type;
    uint32_t isProtected;
    uint8_t check[16];
};

IniValueHeader ParseIniValueHeader(const uint8_t raw[kIniHeaderSize]);
void FormatIniValueHeader(const IniValueHeader& header, uint8_t raw[kIniHeaderSize]);

// Checks the N stored bytes of a protected INI value against its header and
// deciphers them in place: 13 on a digest, length or magic mismatch, 6001
// when deciphering fails.
uint32_t UnprotectIniValue(const IniValueHeader& header, uint8_t* stored, uint32_t size);

// The reverse, for tools and tests that write such files: enciphers in place
// and fills the header's length, check value and protected flag.
uint32_t ProtectIniValue(IniValueHeader& header, uint8_t* value, uint32_t size);

}  // namespace vd
