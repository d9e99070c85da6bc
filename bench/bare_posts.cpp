// The baseline client of the update figure: what the engine does on the wire
// for one check, with nothing around it.
#include "bare_posts.h"

#include <windows.h>
#include <wininet.h>

#include <cstdio>

namespace vd::bench {

namespace {

const char kCheckPath[] = "/apps/agent/en-us/agent4/chkupd.asp";
// A body like the suite's own check (same fields, same length).
const char kBody[] = "appid=kdr&sysdate=20260101&OS=0&IE=9,11,9600,18376&Version=4.2&ManualMode=0"
                     "&vdagent.exe=&vdaping.dll=4,2,0,17&vghtml.exe=&vdupdate.exe=&vddash.exe=&bnres.dll="
                     "&VdScIndx.dll=&vduilib.dll=&bnui.dll=&dunzip32.dll=&vdupdmgr.exe=&vdupdui.exe="
                     "&vdinfo.exe=&vdinsctl.dll=&vdappins.exe=&vdbwmgr.dll=";

}  // namespace

bool BarePost(unsigned port) {
    HINTERNET internet = InternetOpenA("VDBENCH", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(internet, "127.0.0.1", INTERNET_PORT(port), nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    const char* accept[] = {"*/*", nullptr};
    HINTERNET request = HttpOpenRequestA(connection, "POST", kCheckPath, nullptr, nullptr, accept,
                                         INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    const char header[] = "Content-type: application/x-www-form-urlencoded\r\n";
    bool ok = request && HttpSendRequestA(request, header, DWORD(-1), const_cast<char*>(kBody), DWORD(sizeof(kBody) - 1));
    char buffer[1024];
    DWORD read = 0;
    while (ok && InternetReadFile(request, buffer, sizeof(buffer), &read) && read) {}
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    return ok;
}

int RunBarePosts(unsigned port, int count) {
    for (int i = 0; i < count; ++i)
        if (!BarePost(port)) {
            fprintf(stderr, "bare POST %d failed (%lu)\n", i, GetLastError());
            return 1;
        }
    return 0;
}

}  // namespace vd::bench
