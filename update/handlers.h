#pragma once
// The handlers the update engine runs one after the other: two built-in
// checks and, from each definition file, the "update" and "senddata" handlers.
#include <windows.h>

#include <string>

#include "adf/adf.h"
#include "update_config.h"
#include "update_rules.h"

namespace vd {

class UpdateQueue;

class CHandler {
public:
    CHandler(Config& config, int priority, const std::string& source)
        : config_(config), priority_(priority), source_(source) {}
    virtual ~CHandler() = default;
    CHandler(const CHandler&) = delete;
    CHandler& operator=(const CHandler&) = delete;

    // definition and element are null for built-in handlers. Non-zero on success.
    virtual int Init(const adf::Definition* definition, IXMLElement* element) = 0;
    virtual const char* Name() const = 0;
    virtual DWORD Run() = 0;

    int priority() const { return priority_; }
    const std::string& source() const { return source_; }
    const std::string& serviceName() const { return serviceName_; }
    // The service name, or the source when there is none; "SendData (source)"
    // for the data-sending handler.
    std::string DisplayName() const;

    // Adds to the queue, from a loaded definition, the handler types of the
    // given priority (or of any priority when priority is negative, without
    // logging). Returns the number added.
    static int CreateHandlersWithPriority(const adf::Definition& definition, UpdateQueue& queue, int priority);
    // The built-in handler of this tag (compared without regard to case), or null.
    static CHandler* CreateBuiltIn(const char* tag, Config& config);

protected:
    Config& config_;
    std::string serviceName_;

private:
    int priority_;
    std::string source_;
};

}  // namespace vd
