// Rounds of one update check (the suite and one application) against the
// loopback update server, and the same number of bare WinINet POSTs with the
// same body, in one run; prints both and their ratio.
//   UpdateCheckBench PORT [ROUNDS]
// Needs Vdaping.dll next to it; writes its settings and definition files into
// the (throw-away) prefix it runs in.
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/settings.h"
#include "update_queue.h"
#include "interfaces/suite_classes.h"

namespace {

const char kCheckPath[] = "/apps/agent/en-us/agent4/chkupd.asp";

std::string Folder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

bool WriteFileText(const std::string& path, const std::string& text) {
    vd::Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr);
}

bool Prepare(unsigned port, std::string* suite, std::string* app) {
    using RegisterServer = HRESULT(WINAPI*)();
    vd::Library ping(LoadLibraryA((Folder() + "\\Vdaping.dll").c_str()));
    auto registerServer = ping ? reinterpret_cast<RegisterServer>(reinterpret_cast<void*>(
                                     GetProcAddress(ping.get(), "DllRegisterServer"))) : nullptr;
    if (!registerServer || FAILED(registerServer())) return false;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + kCheckPath;
    vd::WriteAgentProtected("Update", "UpdatePingUrl", REG_SZ, url.c_str(), DWORD(url.size() + 1));
    vd::WriteAgentProtected("Update", "KeepAliveHost", REG_SZ, "127.0.0.1", 10);
    DWORD value = port;
    vd::WriteAgentProtected("Update", "KeepAlivePort", REG_DWORD, &value, sizeof(value));
    value = 0x0100007F;  // 127.0.0.1 in network byte order
    vd::WriteSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet", "PingIp", REG_DWORD, &value, sizeof(value),
                     vd::SETTING_PROTECTED);
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string folder = std::string(temp) + "vd-bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\App").c_str(), nullptr);
    const std::string update = std::string("<update clsid=\"") + vd::kPingClassText + "\"/>";
    *suite = folder + "\\vdbastn.adf";
    *app = folder + "\\App\\kdr.adf";
    return WriteFileText(*suite, "<application name=\"Suite\">" + update + "</application>") &&
           WriteFileText(*app, "<application name=\"AntiVirus\">" + update + "</application>");
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// One check of the suite and one of the application; false on a wrong result.
bool UpdateCheckRound(const std::string& suite, const std::string& app) {
    vd::Config config;
    config.autoCheck = true;
    vd::UpdateQueue queue(config);
    queue.AddItem(suite.c_str());
    queue.AddItem(app.c_str());
    char name[1024];
    const DWORD first = queue.ProcessNext(vd::SYNCHRONOUS, name, sizeof(name));
    const DWORD second = queue.ProcessNext(vd::SYNCHRONOUS, name, sizeof(name));
    return (first == vd::UPDATE_FOUND || first == vd::NO_UPDATE) && (second == vd::UPDATE_FOUND || second == vd::NO_UPDATE);
}

// What the client does on the wire for one check, with nothing around it.
bool BarePost(unsigned port, const std::string& body) {
    HINTERNET internet = InternetOpenA("VDBENCH", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(internet, "127.0.0.1", INTERNET_PORT(port), nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    const char* accept[] = {"*/*", nullptr};
    HINTERNET request = HttpOpenRequestA(connection, "POST", kCheckPath, nullptr, nullptr, accept,
                                         INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    const char header[] = "Content-type: application/x-www-form-urlencoded\r\n";
    bool ok = request && HttpSendRequestA(request, header, DWORD(-1), const_cast<char*>(body.data()), DWORD(body.size()));
    char buffer[1024];
    DWORD read = 0;
    while (ok && InternetReadFile(request, buffer, sizeof(buffer), &read) && read) {}
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned port = argc > 1 ? unsigned(atoi(argv[1])) : 0;
    const int rounds = argc > 2 ? atoi(argv[2]) : 20;
    if (port == 0 || rounds <= 0 || rounds > 1000) {
        fprintf(stderr, "usage: UpdateCheckBench PORT [ROUNDS (1-1000)]\n");
        return 2;
    }
    vd::ComApartment apartment;
    std::string suite, app;
    if (!Prepare(port, &suite, &app)) {
        fprintf(stderr, "cannot register Vdaping.dll or write the definition files\n");
        return 1;
    }
    const std::string body = "appid=kdr&sysdate=20260101&OS=0&IE=9,11,9600,18376&Version=4.2&ManualMode=0"
                             "&vdagent.exe=&vdaping.dll=4,2,0,17&vghtml.exe=&vdupdate.exe=&vddash.exe=&bnres.dll="
                             "&VdScIndx.dll=&vduilib.dll=&bnui.dll=&dunzip32.dll=&vdupdmgr.exe=&vdupdui.exe="
                             "&vdinfo.exe=&vdinsctl.dll=&vdappins.exe=&vdbwmgr.dll=";
    UpdateCheckRound(suite, app);  // warm-up: libraries loaded, connections known
    BarePost(port, body);
    LARGE_INTEGER t0, t1, t2;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < rounds; ++i)
        if (!UpdateCheckRound(suite, app)) {
            fprintf(stderr, "update check failed in round %d\n", i);
            return 1;
        }
    QueryPerformanceCounter(&t1);
    for (int i = 0; i < 2 * rounds; ++i)
        if (!BarePost(port, body)) {
            fprintf(stderr, "bare POST failed in round %d\n", i);
            return 1;
        }
    QueryPerformanceCounter(&t2);
    const double checks = Seconds(t0, t1), posts = Seconds(t1, t2);
    printf("update checks: %d rounds x 2 checks in %.3f s (%.2f ms per check)\n", rounds, checks, 1000 * checks / (2 * rounds));
    printf("bare POSTs:    %d in %.3f s (%.2f ms per POST)\n", 2 * rounds, posts, 1000 * posts / (2 * rounds));
    printf("ratio: %.2fx (goal <= 1.2x)\n", checks / posts);
    return 0;
}
