#pragma once
// Who sent the message a window procedure is handling. Any process on the
// desktop can post to a window, or send to it, with any lParam; the system
// copies only its own records between processes. So a procedure acts on an
// address it receives (a record, a structure of the system's) only when its
// own thread sent the message: the program itself, or the system for the
// window's controls. Addresses handed over between a program's own threads
// go through a hand-off table instead (support/window_hand_off.h).
//
// The answer comes from two hooks on the thread, installed while a watch is
// held there: every sent message passes the first, which notes it and whether
// the thread itself sent it; taking a message out of the queue clears that
// note, so a posted message is never taken for a sent one.
#include <windows.h>

namespace vd {

// Begins or ends the watch on the calling thread. Counted: every window
// class and program holds its own, and the hooks go with the last. A watch
// ends on the thread that began it.
void BeginMessageOriginWatch();
void EndMessageOriginWatch();

// Held while a program's windows on this thread read addresses from messages.
class MessageOriginWatch {
public:
    MessageOriginWatch() { BeginMessageOriginWatch(); }
    ~MessageOriginWatch() { EndMessageOriginWatch(); }
    MessageOriginWatch(const MessageOriginWatch&) = delete;
    MessageOriginWatch& operator=(const MessageOriginWatch&) = delete;
};

// For a window class's procedure, first thing on every message: holds the
// watch from WM_NCCREATE to WM_NCDESTROY of each of its windows, once per
// window whatever else arrives with those numbers.
void FollowWindowLife(HWND window, UINT message);

// True when the message the procedure of `window` has just received (with
// this wParam) was sent by the calling thread. Ask before sending anything.
// False for a posted message, one sent by another thread or process, and
// whenever no watch is held on the thread.
bool SentByOwnThread(HWND window, UINT message, WPARAM wParam);

// True when `window` belongs to the calling thread: a control named in a
// structure the system sent is drawn or answered only then.
bool OwnThreadWindow(HWND window);

}  // namespace vd
