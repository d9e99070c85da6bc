#pragma once
// Class identifiers of the agent's COM local server and of the sample
// application that the tests and the demo install beside it.
#include <windows.h>

namespace vd {

// {C7E39D60-7A9F-42bf-ABB1-03DC0FA4F493}
constexpr CLSID kAgentClassId = {0xC7E39D60, 0x7A9F, 0x42BF, {0xAB, 0xB1, 0x03, 0xDC, 0x0F, 0xA4, 0xF4, 0x93}};
constexpr char kAgentClassText[] = "{C7E39D60-7A9F-42bf-ABB1-03DC0FA4F493}";
constexpr char kAgentAppIdText[] = "{813673A2-75E0-47a2-B77F-6FBF2DA05146}";

// {3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}
constexpr CLSID kSampleAppClassId = {0x3B8F6A42, 0x91C7, 0x4D2E, {0xA5, 0xF0, 0x6E, 0x2C, 0x81, 0xB9, 0x4D, 0x17}};
constexpr char kSampleAppClassText[] = "{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17}";

}  // namespace vd
