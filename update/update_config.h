#pragma once
// What the update engine's threads share during a run: the mode, the
// automatic-check settings, and the responses waiting to be presented.
#include <windows.h>

#include <string>

#include "inet_response.h"

#include "support/owners.h"

namespace vd {

// A found update to be handed to the update manager for background download.
struct BackgroundDownload {
    std::string appId;    // at most 9 characters
    std::string url;      // at most 2083 characters
    std::string adfPath;  // at most 259 characters
    bool complete() const { return !appId.empty() && !url.empty() && !adfPath.empty(); }
};

class Config {
public:
    Config();
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Reads "AutoCheckUpd" (written as 3 when absent): automatic checks for
    // 1, 2 or 3; background download for 2 or 3. A default that could not be
    // written is logged and used all the same.
    void Init();

    bool manualMode = false;
    bool autoCheck = false;
    bool backgroundDownload = false;
    bool messageShown = false;
    // Set by an update check whose answer the installed answer keys refused:
    // no word from the update server, so the ping thread does not count it
    // as contact.
    bool answerRefused = false;
    // The ping thread's cancel event (not owned; null when there is none): a
    // running news download stops when it is signalled.
    HANDLE cancelEvent = nullptr;

    // Holds its own reference to `response` (null clears), releasing the old one.
    void SetPendingUpdate(InetResponse* response, const std::string& serviceName);
    void SetPendingAlert(InetResponse* response);
    void SetBackgroundDownload(const BackgroundDownload& record);
    // A new reference (for the caller to release) or null.
    InetResponse* PendingUpdate(std::string* serviceName) const;
    InetResponse* PendingAlert() const;
    BackgroundDownload PendingBackgroundDownload() const;

private:
    static void Replace(InetResponse** slot, InetResponse* response);

    mutable CriticalSection lock_;
    InetResponse* pendingUpdate_ = nullptr;
    InetResponse* pendingAlert_ = nullptr;
    std::string serviceName_;
    BackgroundDownload background_;
};

}  // namespace vd
