#include <gtest/gtest.h>

#include "netmonitor/proxy_setting.h"

TEST(ProxySetting, PicksTheHttpEntryHostAndPort) {
    struct Row { const char* text; const char* host; unsigned port; };
    const Row rows[] = {
        {"http=Proxy.Example:8080;ftp=other:21", "proxy.example", 8080},
        {"ftp=other:21;http=10.0.0.5:3128", "10.0.0.5", 3128},
        {"proxyhost", "proxyhost", 80},          // no port
        {"proxyhost:0", "proxyhost", 80},        // port 0 means the default
        {"proxyhost:99999", "proxyhost", 80},    // not a port
        {"10.1.2.3:81", "10.1.2.3", 81},
        {"http=", "", 80},
        {"", "", 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const vd::ProxyTarget target = vd::ParseProxySetting(row.text);
        EXPECT_EQ(target.host, row.host);
        EXPECT_EQ(target.port, row.port);
    }
    EXPECT_TRUE(vd::ParseProxySetting(nullptr).host.empty());
}
