#pragma once
// Typing as the user does, for tests that drive windows by the keyboard alone.
#include <windows.h>

#include <initializer_list>

namespace vd::testing {

// Presses and lets go of each key in turn: they go to the window that has
// the keyboard (the foreground window's focus). `pauseMs` after each key
// lets a window's own loop (a menu's) take it before the next arrives.
inline void TypeKeys(std::initializer_list<WORD> keys, DWORD pauseMs = 0) {
    for (WORD key : keys) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        if (pauseMs) Sleep(pauseMs);
    }
}

}  // namespace vd::testing
