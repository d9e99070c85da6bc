#pragma once
// How a trusted container of the suite opens the security index
// (VdScIndx.dll) for itself: it creates the class in-process and passes this
// text as the container object name of IOleObject::SetHostNames, which
// decides the object's site lock for that container.
#include <windows.h>

namespace vd {

// {9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}, kSecurityIndexClassText of suite_classes.h.
constexpr CLSID kSecurityIndexClassId = {0x9ECF572B, 0x8638, 0x4FEB, {0xBB, 0xAC, 0xD6, 0xA9, 0x63, 0x1B, 0x4D, 0x98}};
constexpr wchar_t kSecurityIndexContainerKey[] = L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E1}";

}  // namespace vd
