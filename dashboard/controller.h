#pragma once
// What a dashboard command starts: the page (command 4000) or the update
// options (4001). The program keeps one controller per command code.
#include <windows.h>

namespace vd::dash {

class CommandController {
public:
    CommandController(UINT completionMessage, LONG command)
        : completionMessage_(completionMessage), command_(command) {}
    virtual ~CommandController() = default;
    CommandController(const CommandController&) = delete;
    CommandController& operator=(const CommandController&) = delete;

    virtual DWORD Start() = 0;
    virtual DWORD Stop() = 0;
    virtual DWORD Show(LONG tab) = 0;
    virtual DWORD Activate() = 0;
    virtual DWORD OnFinished(DWORD_PTR result) = 0;

    UINT completionMessage() const { return completionMessage_; }
    LONG command() const { return command_; }

private:
    UINT completionMessage_;
    LONG command_;
};

}  // namespace vd::dash
