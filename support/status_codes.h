#pragma once
// Win32 error codes the platform-free code returns, spelled without
// <windows.h> so that code also builds natively.
#include <cstdint>

namespace vd {

constexpr uint32_t kOk = 0;
constexpr uint32_t kErrInvalidHandle = 6;        // ERROR_INVALID_HANDLE
constexpr uint32_t kErrNotEnoughMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
constexpr uint32_t kErrInvalidData = 13;         // ERROR_INVALID_DATA
constexpr uint32_t kErrOutOfMemory = 14;         // ERROR_OUTOFMEMORY
constexpr uint32_t kErrInvalidParameter = 87;    // ERROR_INVALID_PARAMETER
constexpr uint32_t kErrInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
constexpr uint32_t kErrMoreData = 234;           // ERROR_MORE_DATA
constexpr uint32_t kErrInvalidDatatype = 1804;   // ERROR_INVALID_DATATYPE
constexpr uint32_t kErrEncipher = 6000;          // enciphering or digest failed while writing
constexpr uint32_t kErrDecipher = 6001;          // deciphering failed while reading

}  // namespace vd
