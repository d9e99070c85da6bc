#pragma once
// Posting and sending a pointer to one's own window through a hand-off table
// (hand_off_table.h): the table is filled before the message leaves, and the
// sender takes back what the window did not take.
#include <windows.h>

#include "support/hand_off_table.h"

namespace vd {

// Posts `message` with `pointer` as lParam. False when the post failed: the
// pointer was then released with `release`.
inline bool PostHandOff(HWND window, HandOffTable& table, UINT message, WPARAM wParam, void* pointer,
                        HandOffTable::Release release) {
    if (!table.Deposit(message, pointer, release)) {
        if (release && pointer) release(pointer);
        return false;
    }
    if (PostMessageA(window, message, wParam, reinterpret_cast<LPARAM>(pointer))) return true;
    if (table.Take(message, pointer) && release) release(pointer);
    return false;
}

// Sends `message` with `pointer` as lParam and waits. True when the window
// took the pointer; the sender keeps whatever it did not take.
inline bool SendHandOff(HWND window, HandOffTable& table, UINT message, WPARAM wParam, void* pointer) {
    if (!table.Deposit(message, pointer, nullptr)) return false;
    SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(pointer));
    return !table.Take(message, pointer);
}

}  // namespace vd
