/*
 * Fetches page text from three kinds of source and copies package entries to disk. LoadPage
 * chooses by the URL's form. A package URL goes to ReadPackageEntry, which maps the package module
 * as data and copies its named RCDATA resource. A web address goes to the fetch helper, and
 * anything else is read as a local file, with relative paths joined to baseDirectory.
 * ExtractPackageEntry reuses ReadPackageEntry and writes the bytes out; local files and web bodies
 * share the kMaxPage cap of 1u << 20 = 1,048,576 bytes.
 */
#include "outside/vghtml/page_source.h"

#include <cctype>

#include "outside/common/web_fetch.h"
#include "outside/vghtml/package_url.h"
#include "support/owners.h"

namespace vd::html_host {

namespace {

constexpr DWORD kMaxPage = 1u << 20;

// When GetLastError reports 0, this still yields a failing HRESULT (ERROR_GEN_FAILURE), so an
// error path never returns S_OK.
HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_GEN_FAILURE); }

HRESULT ReadLocalFile(const std::string& path, std::string* data) {
    Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return LastError();
    const DWORD size = GetFileSize(file.get(), nullptr);
    // A failed size query (INVALID_FILE_SIZE) and any size past kMaxPage both report
    // ERROR_FILE_TOO_LARGE; a 1,048,576-byte file passes, one byte more fails.
    if (size == INVALID_FILE_SIZE || size > kMaxPage) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    data->resize(size);
    DWORD read = 0;
    // An empty file skips ReadFile, leaving data empty; a short read counts as a failure.
    if (size && (!ReadFile(file.get(), &(*data)[0], size, &read, nullptr) || read != size)) return LastError();
    return S_OK;
}

bool IsAbsolutePath(const std::string& path) {
    // Only the drive-letter form counts: "C:\a" is absolute, while "C:a", "\\server\share" and
    // "/x" are not.
    return path.size() > 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

}  // namespace

bool IsOnFixedDrive(const std::string& path) {
    if (!IsAbsolutePath(path)) return false;
    // GetDriveTypeA wants the root with its trailing backslash, e.g. "D:\" for "D:\pages\a.htm".
    const char root[] = {path[0], ':', '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_FIXED;
}

HRESULT ReadPackageEntry(const std::string& url, std::string* data) {
    PackageUrl parsed;
    // A malformed URL and a package that is not on a fixed drive (a share, a relative path, a
    // removable drive) both give E_INVALIDARG before anything is loaded.
    if (!ParsePackageUrl(url, &parsed) || !IsOnFixedDrive(parsed.package)) return E_INVALIDARG;
    // As data only: a package's code, if it had any, never runs here.
    Library package(LoadLibraryExA(parsed.package.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!package) return LastError();
    // The entry name is the resource name under type 10; string resource names match without
    // regard to case, so "SecAlert.wav" finds "secalert.wav".
    HRSRC resource = FindResourceA(package.get(), parsed.entry.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (!resource) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const DWORD size = SizeofResource(package.get(), resource);
    HGLOBAL loaded = LoadResource(package.get(), resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return LastError();
    // The bytes are copied out before package goes out of scope, because the locked resource lives
    // in the loaded module.
    data->assign(static_cast<const char*>(bytes), size);
    return S_OK;
}

HRESULT ExtractPackageEntry(const std::string& url, const std::string& destination) {
    // The destination is checked first, so a bad destination fails without loading the package.
    if (!IsOnFixedDrive(destination)) return E_INVALIDARG;
    std::string data;
    const HRESULT hr = ReadPackageEntry(url, &data);
    if (FAILED(hr)) return hr;
    Handle file(CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file) return LastError();
    DWORD written = 0;
    // A short write also counts as a failure; the handle is closed before DeleteFileA so the
    // partial file can be removed.
    if (!WriteFile(file.get(), data.data(), DWORD(data.size()), &written, nullptr) || written != data.size()) {
        const HRESULT error = LastError();
        file.reset();
        DeleteFileA(destination.c_str());
        return error;
    }
    return S_OK;
}

HRESULT LoadPage(const std::string& url, const std::string& baseDirectory, std::string* page) {
    page->clear();
    PackageUrl parsed;
    // Package URLs are tried before web addresses; parsed is only a probe here, because
    // ReadPackageEntry parses the URL again.
    if (ParsePackageUrl(url, &parsed)) return ReadPackageEntry(url, page);
    if (stand_in::IsWebAddress(url)) return stand_in::FetchWebBody(url, kMaxPage, page);
    std::string path = url;
    if (_strnicmp(path.c_str(), "file:///", 8) == 0) path = path.substr(8);
    // A base of "C:\p" and "alert.htm" give "C:\p\alert.htm"; with an empty base the path stays
    // relative to the current directory.
    if (!IsAbsolutePath(path) && !baseDirectory.empty()) path = baseDirectory + "\\" + path;
    return ReadLocalFile(path, page);
}

}  // namespace vd::html_host
