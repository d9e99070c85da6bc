#include "update_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "support/result_log.h"

namespace vd {

void UpdateLogLine(const char* text) {
    // The counters are read again each time: another process of the suite
    // may have written to the same ring since.
    ResultLog log;
    log.Init(kUpdateLogCategory);
    log.Line(kUpdateLogCategory, text);
}

void UpdateLog(const char* format, ...) {
    char line[ResultLog::kMaxLine + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    UpdateLogLine(line);
}

}  // namespace vd
