#include "result_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "settings.h"

namespace vd {

const char kAgentLogCategory[] = "ResultLog";
const char kUpdateLogCategory[] = "Update\\ResultLog";

namespace {

const char kMaxEntriesName[] = "~MaxEntries";
const char kLastIndexName[] = "~LastLogIdx";
constexpr size_t kStampCapacity = 128;
constexpr int kDateTimeCapacity = 48;  // at most 47 characters each

void BuildStamp(DWORD flags, char* stamp) {
    stamp[0] = '\0';
    char date[kDateTimeCapacity] = "";
    char time[kDateTimeCapacity] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, nullptr, nullptr, date, sizeof(date));
    GetTimeFormatA(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, nullptr, nullptr, time, sizeof(time));
    const int room = int(kStampCapacity) - int(strlen(date));
    if (room <= 5) return;
    if ((flags & STAMP_BOTH) == STAMP_BOTH) {
        if (room - int(strlen(time)) > 0) snprintf(stamp, kStampCapacity, "%s %s", date, time);
    } else {
        snprintf(stamp, kStampCapacity, "%s", (flags & STAMP_DATE) ? date : time);
    }
}

}  // namespace

int ResultLog::Init(const char* category) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    char sub[MAX_PATH];
    snprintf(sub, sizeof(sub), "%s", category ? category : "");
    if (ReadAgentSetting(sub, kMaxEntriesName, REG_DWORD, &value, &size) == ERROR_SUCCESS &&
        size == sizeof(value)) {
        maxEntries_ = LONG(value);
    } else {
        maxEntries_ = kDefaultMaxEntries;
        value = DWORD(kDefaultMaxEntries);
        if (Write(category, kMaxEntriesName, REG_DWORD, &value, sizeof(value), 0) != ERROR_SUCCESS) return 0;
    }
    size = sizeof(value);
    if (ReadAgentSetting(sub, kLastIndexName, REG_DWORD, &value, &size) == ERROR_SUCCESS &&
        size == sizeof(value)) {
        lastIndex_ = LONG(value) >= maxEntries_ ? 0 : LONG(value);
    } else {
        lastIndex_ = 0;
    }
    return 1;
}

LONG ResultLog::Write(const char* category, const char* name, DWORD type, const void* data,
                      DWORD size, DWORD stampFlags) {
    char path[MAX_PATH];
    AgentKeyPath(category, path, sizeof(path));

    char entryName[32];
    if (name) {
        snprintf(entryName, sizeof(entryName), "%s", name);
    } else {
        LONG index = InterlockedIncrement(&lastIndex_);
        if (index > maxEntries_) {
            index = 0;
            lastIndex_ = 0;
        }
        DWORD stored = DWORD(index);
        Write(category, kLastIndexName, REG_DWORD, &stored, sizeof(stored), 0);
        snprintf(entryName, sizeof(entryName), "%s%.3u", "Log#", unsigned(index));
    }

    if (stampFlags & STAMP_BOTH) {
        char stamp[kStampCapacity];
        BuildStamp(stampFlags, stamp);
        char line[kMaxLine + 1];
        snprintf(line, sizeof(line), "%s - %s", stamp, data ? static_cast<const char*>(data) : "");
        return WriteSetting(HKEY_LOCAL_MACHINE, path, entryName, type, line, DWORD(strlen(line)) + 1, 0);
    }
    return WriteSetting(HKEY_LOCAL_MACHINE, path, entryName, type, data, size, 0);
}

LONG ResultLog::Line(const char* category, const char* text) {
    return Write(category, nullptr, REG_SZ, text, DWORD(strlen(text)) + 1, STAMP_BOTH);
}

LONG ResultLog::Format(const char* category, const char* format, ...) {
    char text[kMaxLine + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return Line(category, text);
}

}  // namespace vd
