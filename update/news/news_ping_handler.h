#pragma once
// The built-in news check: asks the update server which channels have newer
// news than the ids recorded under "SecurityNews", and fetches each new item.
#include "update/handlers.h"
#include "update/news/news_download.h"

namespace vd {

class NewsPingHandler : public CHandler {
public:
    using CHandler::CHandler;
    int Init(const adf::Definition*, IXMLElement*) override { return 1; }
    const char* Name() const override { return "NewsPing"; }
    // NEWS_FOUND when an item was fetched, NO_INTERNET_CONN when the server
    // cannot be reached, else NO_UPDATE.
    DWORD Run() override;

private:
    DWORD ReadAnswer(char* body, const std::string& url, NewsBindCallback& callback,
                     const std::vector<ContentDigest>* signedDigests);
    void AddChannelFields(class InetSession& session, const std::string& url) const;
};

}  // namespace vd
