// VdProbe.exe: what a running process holds, as one machine-readable line,
// for the soak runs (dev/soak).
//   VdProbe PROCESS...     PROCESS: an image name (VdAgent.exe, any case) or a process id
// prints, per process found:
//   image=NAME pid=N working_set=BYTES private=BYTES threads=N handles=N gdi=N user=N
// A counter the system would not give reads "n/a". Some systems (Wine) answer
// 0 for what they do not count in another process: private bytes read 0 are
// "n/a" (a running process has some); a handle count read 0 is taken from the
// system's handle list instead; and GetGuiResources is asked about the probe
// itself while it holds a brush and a window: when that reads 0 too, the GDI
// and USER counts are "n/a". Exit code 0 when every PROCESS was found, 1 when
// one was not, 2 for no argument.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/owners.h"

namespace {

struct ProcessEntry {
    DWORD pid;
    std::string image;
};

std::vector<ProcessEntry> RunningProcesses() {
    std::vector<ProcessEntry> list;
    vd::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return list;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
        list.push_back({entry.th32ProcessID, entry.szExeFile});
    return list;
}

DWORD CountThreads(DWORD pid) {
    vd::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    DWORD count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == pid) ++count;
    return count;
}

// NtQuerySystemInformation's extended handle list (class 64), bound at run
// time: ntdll's own declarations are not in the SDK's headers.
struct SystemHandleEntry {
    PVOID object;
    ULONG_PTR processId;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTrace;
    USHORT objectType;
    ULONG attributes;
    ULONG reserved;
};
struct SystemHandleList {
    ULONG_PTR count;
    ULONG_PTR reserved;
    SystemHandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kInfoLengthMismatch = LONG(0xC0000004);

DWORD CountHandlesInSystemList(DWORD pid) {
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    std::vector<BYTE> buffer(1 << 20);
    LONG status = kInfoLengthMismatch;
    for (int attempt = 0; attempt < 6 && status == kInfoLengthMismatch; ++attempt) {
        ULONG needed = 0;
        status = query(kSystemExtendedHandleInformation, buffer.data(), ULONG(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 65536));
    }
    if (status != 0) return 0;
    const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
    const size_t room = (buffer.size() - offsetof(SystemHandleList, entries)) / sizeof(SystemHandleEntry);
    DWORD count = 0;
    for (ULONG_PTR i = 0; i < list->count && i < room; ++i)
        if (list->entries[i].processId == pid) ++count;
    return count;
}

bool GuiCountsWork() {
    vd::GdiObject brush(CreateSolidBrush(RGB(1, 2, 3)));
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const bool works = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0 ||
                       GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS) != 0;
    if (window) DestroyWindow(window);
    return works;
}

std::string Counter(bool known, unsigned long long value) {
    return known ? std::to_string(value) : std::string("n/a");
}

void PrintProcess(const ProcessEntry& entry, bool guiCounts) {
    vd::Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.pid));
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    const bool haveMemory = process && GetProcessMemoryInfo(process.get(),
        reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
    DWORD handles = 0;
    if (!process || !GetProcessHandleCount(process.get(), &handles) || handles == 0)
        handles = CountHandlesInSystemList(entry.pid);
    const bool haveHandles = handles != 0;
    const bool haveGui = process && guiCounts;
    printf("image=%s pid=%lu working_set=%s private=%s threads=%lu handles=%s gdi=%s user=%s\n",
           entry.image.c_str(), entry.pid, Counter(haveMemory, memory.WorkingSetSize).c_str(),
           Counter(haveMemory && memory.PrivateUsage != 0, memory.PrivateUsage).c_str(), CountThreads(entry.pid),
           Counter(haveHandles, handles).c_str(),
           Counter(haveGui, haveGui ? GetGuiResources(process.get(), GR_GDIOBJECTS) : 0).c_str(),
           Counter(haveGui, haveGui ? GetGuiResources(process.get(), GR_USEROBJECTS) : 0).c_str());
}

bool IsProcessId(const char* text) {
    char* end = nullptr;
    return *text && strtoul(text, &end, 10) != 0 && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: VdProbe PROCESS...   (an image name or a process id)\n");
        return 2;
    }
    const bool guiCounts = GuiCountsWork();
    const std::vector<ProcessEntry> processes = RunningProcesses();
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        const bool byId = IsProcessId(argv[i]);
        const DWORD pid = byId ? strtoul(argv[i], nullptr, 10) : 0;
        bool found = false;
        for (const ProcessEntry& entry : processes) {
            if (byId ? entry.pid != pid : lstrcmpiA(entry.image.c_str(), argv[i]) != 0) continue;
            PrintProcess(entry, guiCounts);
            found = true;
        }
        if (!found) {
            fprintf(stderr, "VdProbe: no process %s\n", argv[i]);
            result = 1;
        }
    }
    return result;
}
