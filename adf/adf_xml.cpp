/*
 * Reads definition files through the platform's XML document class and exposes its elements as
 * ANSI strings. LoadDefinition first checks the file's type and size, so only a non-empty file of
 * bounded size reaches the XML class. It then loads the file by URL and keeps the document and
 * root together. ElementChildren, ElementTag and ElementAttribute wrap the COM collection and
 * VARIANT calls. ChildByTag and HandlerClassOf build on them, and ParseClsid limits class text to
 * the braced form.
 */
#include "adf.h"

#include <string.h>

#include "support/owners.h"
#include "support/system_function.h"
#include "support/wide_text.h"

namespace vd::adf {

namespace {

// Windows 95 lacks GetFileAttributesExA: there the folder's listing gives the
// same figures, for a path without wildcards (which the listing would expand).
bool FileAttributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    using GetFileAttributesEx = BOOL(WINAPI*)(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
    // Looked up once per process. It is null where kernel32 lacks the function, which selects the
    // listing fallback below.
    static const auto getAttributes = SystemFunctionAs<GetFileAttributesEx>("kernel32.dll", "GetFileAttributesExA");
    if (getAttributes) return getAttributes(path, GetFileExInfoStandard, data) != FALSE;
    // A wildcard would make FindFirstFileA report some other matching file, so such paths are
    // refused with an error that GetLastError returns.
    if (strpbrk(path, "*?")) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path, &found));
    if (!search) return false;
    // The listing carries the same attribute, time and size fields, copied one by one.
    data->dwFileAttributes = found.dwFileAttributes;
    data->ftCreationTime = found.ftCreationTime;
    data->ftLastAccessTime = found.ftLastAccessTime;
    data->ftLastWriteTime = found.ftLastWriteTime;
    data->nFileSizeHigh = found.nFileSizeHigh;
    data->nFileSizeLow = found.nFileSizeLow;
    return true;
}

// Only a non-empty regular file of a sane size goes to the XML class: an empty
// file crashes some versions of it, and a huge one would stall the agent.
HRESULT CheckDefinitionFile(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The Win32 error of the lookup becomes the returned HRESULT.
    if (!FileAttributes(path, &data)) return HRESULT_FROM_WIN32(GetLastError());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // A non-zero high size word means at least 4 GiB. Otherwise the low word must lie from 1 to
    // kMaxDefinitionBytes (4 MiB) inclusive.
    if (data.nFileSizeHigh || data.nFileSizeLow == 0 || data.nFileSizeLow > kMaxDefinitionBytes)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    return S_OK;
}

}  // namespace

HRESULT LoadDefinition(const char* path, Definition* out) {
    if (!path || !*path || !out) return E_INVALIDARG;
    HRESULT hr = CheckDefinitionFile(path);
    if (FAILED(hr)) return hr;
    // Work goes into a local Definition, so any failure below leaves *out as it was.
    Definition loaded;
    loaded.path = path;
    hr = CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument,
                                  loaded.document.receiveVoid());
    if (FAILED(hr)) return hr;
    const std::wstring url = Widen((std::string("file://") + path).c_str());
    Bstr urlText(SysAllocString(url.c_str()));
    if (!urlText) return E_OUTOFMEMORY;
    hr = loaded.document->put_URL(urlText.get());
    if (FAILED(hr)) return hr;
    hr = loaded.document->get_root(loaded.root.receive());
    if (FAILED(hr)) return hr;
    // A successful call that yields no root is still refused.
    if (!loaded.root) return E_FAIL;
    *out = std::move(loaded);
    return S_OK;
}

std::string ElementTag(IXMLElement* element) {
    Bstr tag;
    if (!element || FAILED(element->get_tagName(tag.receive()))) return std::string();
    return Narrow(tag.get());
}

std::vector<ComPtr<IXMLElement>> ElementChildren(IXMLElement* element) {
    std::vector<ComPtr<IXMLElement>> children;
    ComPtr<IXMLElementCollection> collection;
    // Any result other than S_OK, S_FALSE included, counts as having no children.
    if (!element || element->get_children(collection.receive()) != S_OK || !collection) return children;
    long count = 0;
    if (FAILED(collection->get_length(&count))) return children;
    for (long i = 0; i < count; ++i) {
        VARIANT index, unused;
        VariantInit(&index);
        VariantInit(&unused);
        V_VT(&index) = VT_I4;
        V_I4(&index) = i;
        ComPtr<IDispatch> item;
        // Items that cannot be fetched, or that are not elements, are skipped, so result positions
        // can differ from collection indexes.
        if (FAILED(collection->item(index, unused, item.receive())) || !item) continue;
        ComPtr<IXMLElement> child;
        if (SUCCEEDED(item.As(IID_IXMLElement, &child)) && child) children.push_back(child);
    }
    return children;
}

ComPtr<IXMLElement> ChildByTag(IXMLElement* element, const char* tag) {
    for (ComPtr<IXMLElement>& child : ElementChildren(element)) {
        // Case is ignored, so "menus" finds an element the class reports as "MENUS".
        if (_stricmp(ElementTag(child.get()).c_str(), tag) == 0) return child;
    }
    return ComPtr<IXMLElement>();
}

bool ElementAttribute(IXMLElement* element, const char* name, std::string* value) {
    value->clear();
    if (!element) return false;
    const std::wstring wideName = Widen(name);
    Bstr attributeName(SysAllocString(wideName.c_str()));
    if (!attributeName) return false;
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = element->getAttribute(attributeName.get(), &result);
    // Only a string VARIANT counts. Other types are reported as absent, with *value left empty.
    const bool present = hr == S_OK && V_VT(&result) == VT_BSTR;
    if (present) *value = Narrow(V_BSTR(&result));
    // Frees whatever the call stored in the VARIANT, present or not.
    VariantClear(&result);
    return present;
}

bool ParseClsid(const std::string& text, CLSID* clsid) {
    *clsid = CLSID{};
    // Only the braced form: the conversion routine would also accept ProgIDs.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    std::wstring wide = Widen(text.c_str());
    // On failure *clsid is zeroed again, so callers see the same result as after the length check.
    if (FAILED(CLSIDFromString(&wide[0], clsid))) {
        *clsid = CLSID{};
        return false;
    }
    return true;
}

bool HandlerClassOf(IXMLElement* root, const char* tag, CLSID* clsid) {
    *clsid = CLSID{};
    std::string text;
    ComPtr<IXMLElement> element = ChildByTag(root, tag);
    if (!element || !ElementAttribute(element.get(), "clsid", &text)) return false;
    // A parsed all-zero class counts as no handler.
    return ParseClsid(text, clsid) && !IsEqualCLSID(*clsid, CLSID{});
}

}  // namespace vd::adf
