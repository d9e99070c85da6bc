#include "update/news/news_download.h"

#include <wininet.h>

#include <cstring>

#include "support/data_folders.h"
#include "support/settings.h"
#include "update/answer_verifier.h"
#include "update/news/news_entry.h"
#include "update/news/news_folder.h"
#include "update/update_log.h"

namespace vd {

namespace {

// Where one item goes.
struct Placement {
    std::string folder;   // the news folder
    std::string content;  // the content text with the news folder in place
    std::string target;   // the content file in the news folder
    std::string scratch;  // the download's temporary file
};

// A temporary file removed when it goes out of scope, unless removed before.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& path) : path_(path) {}
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() { Remove(); }
    bool Remove() {
        if (path_.empty()) return true;
        const bool removed = DeleteFileA(path_.c_str()) != 0;
        path_.clear();
        return removed;
    }

private:
    std::string path_;
};

bool Refuse(const std::string& channel, const std::string& why) {
    UpdateLog("ERROR!  News item '%.40s' refused: %s.", channel.c_str(), why.c_str());
    return false;
}

// The channel's entry, read and checked: everything in it names a key, a file
// or a source, so nothing outside the rules gets that far.
bool ReadEntry(InetResponse& response, const std::string& channel, news::NewsEntry* entry) {
    if (!news::IsChannelId(channel)) return Refuse(channel, "it is not one of the channels HUB, KDR, TWL, JYN and DAW");
    size_t length = 0;
    const char* value = response.GetTagValue(channel.c_str(), &length, '\n');
    if (!value || length == 0) return Refuse(channel, "the answer holds no value for it");
    const std::string why = news::ParseNewsEntry(std::string(value, length), entry);
    if (!why.empty()) return Refuse(channel, why);
    if (!news::IsWebUrl(entry->url)) return Refuse(channel, "the download URL is not an http or https URL");
    if (!news::IsBareFileName(entry->fileName))
        return Refuse(channel, "the file name '" + entry->fileName.substr(0, 100) + "' is not a bare file name");
    return true;
}

// A channel's download lands in the temporary folder under the channel's
// name: the next check of any channel finds one a killed check left.
bool ScratchPath(const std::string& channel, std::string* path) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof(temp), temp);
    if (!length || length >= sizeof(temp)) {
        UpdateLog("ERROR!  GetTempPath() failed; LastErr: %d", int(GetLastError()));
        return false;
    }
    std::string scratch(temp, length);
    while (!scratch.empty() && scratch.back() == '\\') scratch.pop_back();
    *path = scratch + "\\" + channel + ".tmp";
    return true;
}

bool Place(const std::string& channel, const news::NewsEntry& entry, CheckedFolder* news, Placement* place) {
    char data[MAX_PATH];
    if (!GetAppDataDirectory(data, sizeof(data))) {
        UpdateLog("ERROR!  GetAppDataDirectory() failed; LastErr: %d", int(GetLastError()));
        return false;
    }
    std::string level;
    if (const DWORD error = news->OpenNews(&level)) {
        UpdateLog("ERROR!  The news folder is refused: '%.300s' is missing, a link or not owned by Administrators; "
                  "LastErr: %d", level.c_str(), int(error));
        return false;
    }
    place->folder = std::string(data) + "\\News";
    if (!news::ReplaceAgentPath(entry.content, place->folder, &place->content))
        return Refuse(channel, "the content text with the news folder in it is longer than 519 characters");
    place->target = place->folder + "\\" + entry.fileName;
    if (place->target.size() >= MAX_PATH) return Refuse(channel, "the file's path is longer than 259 characters");
    return ScratchPath(channel, &place->scratch);
}

bool Fetch(NewsBindCallback& callback, const std::string& channel, const std::string& url,
           const Placement& place) {
    DeleteUrlCacheEntryA(url.c_str());
    callback.StartTransfer();
    const HRESULT result = URLDownloadToFileA(nullptr, url.c_str(), place.scratch.c_str(), 0, &callback);
    const char* source = url.c_str();
    const char* dest = place.scratch.c_str();
    if (result == MK_S_ASYNCHRONOUS) {
        UpdateLog("UrlDownloadToFile() returned MK_S_ASYNCHRONOUS. Source: '%s' Dest: '%s'", source, dest);
        return false;
    }
    if (result == E_OUTOFMEMORY) {
        UpdateLog("UrlDownloadToFile() returned E_OUTOFMEMORY. Source: '%s' Dest: '%s'", source, dest);
        return false;
    }
    if (result == E_UNEXPECTED) {
        UpdateLog("UrlDownloadToFile() returned E_UNEXPECTED. Source: '%s' Dest: '%s'", source, dest);
        return false;
    }
    if (result != S_OK) {
        UpdateLog("ERROR!  UrlDownloadToFile() failed. Result: %d Source: '%s' Dest: '%s'", int(result), source, dest);
        return false;
    }
    if (callback.stopStatus() == INET_E_OBJECT_NOT_FOUND || callback.httpStatus() == 404) {
        UpdateLogLine("FAILED!  404 error.");
        return false;
    }
    // Only a complete answer is news; anything else is the server's error page.
    if (callback.httpStatus() != 200) {
        UpdateLog("FAILED!  %u error.", unsigned(callback.httpStatus()));
        return false;
    }
    UpdateLog("'%s' news download result: %d; Name: %s", channel.c_str(), int(callback.stopStatus()),
              place.target.c_str());
    return true;
}

// With answer keys installed, the downloaded file must be the one the signed
// answer vouched for.
bool MatchesSignedDigest(const std::string& channel, const Placement& place,
                         const std::vector<ContentDigest>* digests) {
    if (!digests) return true;
    const ContentDigest* signedDigest = nullptr;
    for (const ContentDigest& digest : *digests)
        if (digest.channel == channel) signedDigest = &digest;
    if (!signedDigest) return Refuse(channel, "the signed answer gives no content digest for it");
    uint8_t digest[kSha256Bytes];
    if (const DWORD error = Sha256OfFile(place.scratch, digest)) {
        UpdateLog("ERROR!  News item '%.40s' could not be hashed; LastErr: %u", channel.c_str(), unsigned(error));
        return false;
    }
    if (memcmp(digest, signedDigest->sha256, sizeof(digest)) != 0)
        return Refuse(channel, "its content file differs from the content digest the answer signed");
    return true;
}

// The download lands in a fresh file inside the checked folder and takes the
// target's name in one rename: a reader sees the old file or the new one,
// never a part, and nothing planted under any name is written through.
bool Install(const CheckedFolder& news, const Placement& place, const std::string& fileName) {
    const DWORD error = ReplaceFileInFolder(news, place.scratch, fileName);
    if (error == ERROR_SUCCESS) return true;
    UpdateLogLine("ERROR!  CopyFile() failed.");
    UpdateLog("ERROR!  The news file '%s' could not be put in place; LastErr: %d", place.target.c_str(), int(error));
    return false;
}

// "NewsID" is written last: when an earlier write fails the old id stays, and
// the next check fetches the item again instead of trusting a half record.
bool Record(const std::string& channel, const Placement& place, const std::string& newsId) {
    const std::string key = "SecurityNews\\" + channel;
    const std::pair<const char*, const std::string*> values[] = {
        {"Content", &place.content}, {"Content_File", &place.target}, {"NewsID", &newsId}};
    for (const auto& value : values) {
        const LONG status = WriteAgentProtected(key.c_str(), value.first, REG_SZ, value.second->c_str(),
                                                DWORD(value.second->size() + 1));
        if (status != ERROR_SUCCESS) {
            UpdateLog("ERROR!  News item '%s' could not be recorded (%s); LastErr: %d", channel.c_str(), value.first,
                      int(status));
            return false;
        }
    }
    return true;
}

}  // namespace

void RemoveNewsLeftovers() {
    int removed = 0;
    for (const char* channel : news::kChannels) {
        std::string scratch;
        if (ScratchPath(channel, &scratch) && DeleteFileA(scratch.c_str())) ++removed;
    }
    CheckedFolder news;
    std::string level;
    if (news.OpenNews(&level) == ERROR_SUCCESS) removed += RemoveAbandonedFreshFiles(news);
    if (removed) UpdateLog("Removed %d file(s) an interrupted SecurityNews download left behind.", removed);
}

STDMETHODIMP NewsBindCallback::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback))
        *out = static_cast<IBindStatusCallback*>(this);
    else if (IsEqualIID(iid, IID_IHttpNegotiate))
        *out = static_cast<IHttpNegotiate*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

STDMETHODIMP NewsBindCallback::OnProgress(ULONG, ULONG, ULONG, LPCWSTR) {
    return cancel_ && WaitForSingleObject(cancel_, 0) == WAIT_OBJECT_0 ? E_ABORT : S_OK;
}

STDMETHODIMP NewsBindCallback::OnStopBinding(HRESULT status, LPCWSTR) {
    if (status == INET_E_OBJECT_NOT_FOUND) stopStatus_ = status;
    return S_OK;
}

STDMETHODIMP NewsBindCallback::GetBindInfo(DWORD* flags, BINDINFO*) {
    if (!flags) return E_INVALIDARG;
    *flags = BINDF_GETNEWESTVERSION | BINDF_PRAGMA_NO_CACHE;
    return S_OK;
}

STDMETHODIMP NewsBindCallback::BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) {
    if (additionalHeaders) *additionalHeaders = nullptr;
    return S_OK;
}

STDMETHODIMP NewsBindCallback::OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) {
    if (additionalHeaders) *additionalHeaders = nullptr;
    httpStatus_ = code;
    return S_OK;
}

bool DownloadNewsItem(NewsBindCallback& callback, InetResponse& response, const std::string& channel,
                      const std::vector<ContentDigest>* signedDigests) {
    news::NewsEntry entry;
    Placement place;
    CheckedFolder news;
    if (!ReadEntry(response, channel, &entry) || !Place(channel, entry, &news, &place)) return false;
    ScratchFile scratch(place.scratch);
    if (!Fetch(callback, channel, entry.url, place) || !MatchesSignedDigest(channel, place, signedDigests) ||
        !Install(news, place, entry.fileName) || !Record(channel, place, entry.newsId))
        return false;
    return scratch.Remove();
}

}  // namespace vd
