// A welcome page as an application supplies it: a dialog template and its
// exported procedure ("WowPageProc", also ordinal 1). Every page protocol
// message it receives is appended to "<dll path>.calls": the page-shown bits
// with the wizard's caption at that moment, and the button rectangles the
// wizard answers.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "interfaces/welcome_pages.h"
#include "support/testing/call_record.h"

namespace {

HMODULE g_module = nullptr;

void Record(const char* line) { vd::testing::AppendCallRecord(g_module, ".calls", line); }

void RecordShown(HWND page, WPARAM bits) {
    char caption[MAX_PATH] = "", line[MAX_PATH + 64];
    GetWindowTextA(GetParent(page), caption, sizeof(caption));
    _snprintf(line, sizeof(line), "shown %08lx %s", static_cast<unsigned long>(bits), caption);
    line[sizeof(line) - 1] = '\0';
    Record(line);
}

void RecordButtonRects(HWND page) {
    RECT rects[2];
    memset(rects, 0x55, sizeof(rects));  // a sentinel shows what the wizard left unset
    const LRESULT result = SendMessageA(GetParent(page), WM_VDWOW_BUTTON_RECTS, 0, reinterpret_cast<LPARAM>(rects));
    char line[160];
    _snprintf(line, sizeof(line), "rects %ld forward %ld,%ld,%ld,%ld back %ld,%ld,%ld,%ld",
              static_cast<long>(result), rects[0].left, rects[0].top, rects[0].right, rects[0].bottom,
              rects[1].left, rects[1].top, rects[1].right, rects[1].bottom);
    line[sizeof(line) - 1] = '\0';
    Record(line);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}

extern "C" INT_PTR CALLBACK WowPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_VDWOW_PAGE_SHOWN:
        RecordShown(page, wParam);
        RecordButtonRects(page);
        return TRUE;
    case WM_CTLCOLORSTATIC:  // texts over the wizard's picture
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    }
    return FALSE;
}
