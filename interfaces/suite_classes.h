#pragma once
// Class identifiers that cross module and process boundaries: the suite's own
// COM classes, the outside suite programs the agent layer drives, and the
// sample application that the tests and the demo install beside the agent.
#include <windows.h>

namespace vd {

// The agent's COM local server.
// {C7E39D60-7A9F-42bf-ABB1-03DC0FA4F493}
constexpr CLSID kAgentClassId = {0xC7E39D60, 0x7A9F, 0x42BF, {0xAB, 0xB1, 0x03, 0xDC, 0x0F, 0xA4, 0xF4, 0x93}};
constexpr char kAgentClassText[] = "{C7E39D60-7A9F-42bf-ABB1-03DC0FA4F493}";
constexpr char kAgentAppIdText[] = "{813673A2-75E0-47a2-B77F-6FBF2DA05146}";

// Vdaping.dll, "VandrelNet.Agent.PingObj": the suite's own update information.
// {A30C94ED-ED1D-4cd9-931B-032481FED884}
constexpr CLSID kPingClassId = {0xA30C94ED, 0xED1D, 0x4CD9, {0x93, 0x1B, 0x03, 0x24, 0x81, 0xFE, 0xD8, 0x84}};
constexpr char kPingClassText[] = "{A30C94ED-ED1D-4cd9-931B-032481FED884}";

// VdScIndx.dll, "VdScIndx.VdSecurityIndex.1" (its IDL carries the same id).
constexpr char kSecurityIndexClassText[] = "{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}";

// The HTML dialog host (an outside suite program, vghtml.idl).
constexpr CLSID kHtmlHostClassId = {0xCDECC4C3, 0x7377, 0x11D3, {0x9A, 0x6C, 0x00, 0xC0, 0x4F, 0xF4, 0x0D, 0x52}};
constexpr char kHtmlHostClassText[] = "{CDECC4C3-7377-11d3-9A6C-00C04FF40D52}";

// The update manager (an outside suite program, vdupdmgr.idl; keyed creation only).
constexpr CLSID kUpdateManagerClassId = {0xC3A036FA, 0xDA7D, 0x45E2, {0xAE, 0x16, 0x6C, 0xAD, 0xAA, 0xE5, 0xD7, 0x5E}};
constexpr char kUpdateManagerClassText[] = "{C3A036FA-DA7D-45e2-AE16-6CADAAE5D75E}";

// The antivirus application's handler class (an outside suite program).
constexpr char kAntivirusClassText[] = "{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}";

// The sample application (outside/sampleapp).
// {3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}
constexpr CLSID kSampleAppClassId = {0x3B8F6A42, 0x91C7, 0x4D2E, {0xA5, 0xF0, 0x6E, 0x2C, 0x81, 0xB9, 0x4D, 0x17}};
constexpr char kSampleAppClassText[] = "{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}";

}  // namespace vd
