#pragma once
// How containers open the security index (VdScIndx.dll) past its site lock:
// a container holding it for itself passes the container key as the
// container object name of IOleObject::SetHostNames; a container showing it
// on a page of its own content offers the trusted-container service through
// the client site it hands over.
#include <windows.h>

namespace vd {

// {9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}, kSecurityIndexClassText of suite_classes.h.
constexpr CLSID kSecurityIndexClassId = {0x9ECF572B, 0x8638, 0x4FEB, {0xBB, 0xAC, 0xD6, 0xA9, 0x63, 0x1B, 0x4D, 0x98}};
constexpr wchar_t kSecurityIndexContainerKey[] = L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E1}";

// A container that holds the object on a page of its own offers this service
// (service and interface id alike) through the client site it hands over; the
// interface's one method, after IUnknown's, answers kTrustedContainerText.
constexpr GUID kTrustedContainerService = {0xA3E27FAB, 0xB425, 0x4216, {0x9E, 0x79, 0x59, 0xCC, 0x9E, 0xE1, 0xEC, 0x65}};
constexpr char kTrustedContainerText[] = "{7E2A9F40-1B6D-4c58-93A1-6D0E8B2F7C35}";

}  // namespace vd
