#include "outside/common/call_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/owners.h"

namespace vd::stand_in {

const char* BesideProgram(const char* name, char* buffer, unsigned size) {
    buffer[0] = '\0';
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return buffer;
    char* slash = strrchr(path, '\\');
    if (!slash) return buffer;
    *slash = '\0';
    const int written = snprintf(buffer, size, "%s\\%s", path, name);
    if (written < 0 || unsigned(written) >= size) buffer[0] = '\0';
    return buffer;
}

void AppendCallLine(const char* logName, const char* format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(line, sizeof line - 2, format, args);
    va_end(args);
    if (length < 0) return;
    size_t used = strlen(line);
    line[used++] = '\r';
    line[used++] = '\n';

    char path[MAX_PATH + 32];
    if (!*BesideProgram(logName, path, sizeof path)) return;
    Handle file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        file.reset(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) Sleep(20);
    }
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), line, DWORD(used), &written, nullptr);
}

}  // namespace vd::stand_in
