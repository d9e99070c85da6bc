// The HTML dialog host stand-in driven through COM from another process, as
// the update engine and the dashboard drive it: its window, its call log,
// its events, package extraction, and its end once nothing is left.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/html_host.h"
#include "interfaces/suite_classes.h"
#include "outside/common/testing/stand_in_copy.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/testing/testkit.h"
#include "support/wide_text.h"
#include "vghtml.h"

namespace vd::testing {
namespace {

// Every window these tests create uses this style: a captioned popup with a system menu.
constexpr DWORD kAlertStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// The loader's own error: 126 on Windows, 2 under Wine.
constexpr HRESULT kAnyFailure = E_FAIL;

// The Bstr temporary lives until the end of the full expression, so B(...).get() can be passed
// straight into a call.
Bstr B(const std::string& text) { return Bstr(SysAllocString(Widen(text.c_str()).c_str())); }

// VARIANT_TRUE is -1, not 1, as VT_BOOL requires.
VARIANT BoolVariant(bool on) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// A VT_EMPTY VARIANT, passed as the last argument of CreateDialogWindow.
VARIANT EmptyVariant() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

// Records the window-ended events the host fires.
class RecordingSink : public IVgHtmlHostEvents {
public:
    // There is no AddRef here, and the counts below are fixed, because the sink lives on the
    // test's stack and must never be freed through COM.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVgHtmlHostEvents)) return E_NOINTERFACE;
        *out = static_cast<IVgHtmlHostEvents*>(this);
        return S_OK;
    }
    // The fixed counts mean nothing; whatever references the host takes or drops, the stack object
    // stays put.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE WindowEnded(VARIANT reason, VARIANT address) override {
        // Each event adds one entry to both vectors, so ended and reasons stay index-aligned. A
        // non-string address or a non-VT_I4 reason is recorded as "(not a string)" or -1, so a
        // failing check still shows a readable value.
        ended.push_back(address.vt == VT_BSTR ? Narrow(address.bstrVal) : "(not a string)");
        reasons.push_back(reason.vt == VT_I4 ? reason.lVal : -1);
        return S_OK;
    }
    std::vector<std::string> ended;
    std::vector<long> reasons;
};

// The page field's text (WM_GETTEXT: the field lives in another process).
std::string PageText(HWND window) {
    // WM_GETTEXT copies at most 2048 characters including the terminator, so longer text is cut.
    char text[2048] = "";
    DWORD_PTR copied = 0;
    // The first "Edit" child is used. If there is none, or the host stops responding for 5 s, text
    // stays empty and the tests' finds fail.
    SendMessageTimeoutA(FindWindowExA(window, nullptr, "Edit", nullptr), WM_GETTEXT, sizeof text, LPARAM(text),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

std::string FirstWords(const std::vector<std::string>& lines) {
    std::string words;
    // Keeps each log line's first word plus a space: {"Navigate x", "Advise 1"} gives "Navigate
    // Advise ". A line with no space is kept whole.
    for (const std::string& line : lines) words += line.substr(0, line.find(' ')) + " ";
    return words;
}

class HtmlHostTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp stops the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(apartment_.result()));
        ASSERT_TRUE(host_.registered()) << host_.problem();
    }
    void TearDown() override {
        // Closes any dialog a test left open, then requires the process to exit within 10 s, so
        // every test also checks that the host ends once nothing holds it.
        CloseWindowsOfClass(html_host::kDialogClass);
        EXPECT_TRUE(host_.WaitUntilEnded(10000)) << "the host did not end by itself";
    }

    ComPtr<IVgHtmlHost> Create() {
        ComPtr<IVgHtmlHost> host;
        // CLSCTX_ALL lets COM start the registered host process. On failure the test is marked
        // failed and an empty pointer comes back, which callers check.
        EXPECT_EQ(S_OK, CoCreateInstance(kHtmlHostClassId, nullptr, CLSCTX_ALL, IID_IVgHtmlHost, host.receiveVoid()));
        return host;
    }

    std::string WritePage(const char* name, const std::string& text) {
        // Pages go into host_'s folder, which the first test passes as the base directory, so
        // "alert.htm" resolves there.
        const std::string path = host_.FilePath(name);
        Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        // The write result is not checked; a page that did not get written shows up later as wrong
        // page text.
        WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr);
        return path;
    }

    ComApartment apartment_;
    StandInCopy host_{"vghtml.exe", "vd-html-host-test"};
};

TEST_F(HtmlHostTest, AlertPageOpensWindowOfClassTitleAndSizeThatOutlivesItsCaller) {
    const std::string page = WritePage("alert.htm", "<html><head><title> Virus outbreak </title></head></html>");
    RecordingSink sink;
    {
        ComPtr<IVgHtmlHost> host = Create();
        ASSERT_TRUE(host);
        // The three options go in the order 1, 3, 2; the call log below expects exactly three
        // SetOption lines before SetBaseDirectory.
        for (long option : {1L, 3L, 2L}) EXPECT_EQ(S_OK, host->SetOption(option, BoolVariant(true)));
        EXPECT_EQ(S_OK, host->SetBaseDirectory(B(host_.folder()).get(), 0));
        EXPECT_EQ(S_OK, host->CreateDialogWindow(0, B("Vandrel Bastion").get(), kAlertStyle, 0, 0, 510, 460,
                                                 EmptyVariant()));
        DWORD cookie = 0;
        EXPECT_EQ(S_OK, host->Advise(&sink, &cookie));
        // A successful Advise hands back a non-zero cookie.
        EXPECT_NE(0u, cookie);
        // A relative name, resolved against the base directory set above; the page field shows the
        // address as it was given.
        EXPECT_EQ(S_OK, host->Navigate(B("alert.htm").get()));
    }
    HWND window = WaitForWindow(html_host::kDialogClass, "Vandrel Bastion", 5000);
    ASSERT_TRUE(window);
    RECT outer;
    GetWindowRect(window, &outer);
    // GetWindowRect measures the outer frame, so the 510 by 460 passed to CreateDialogWindow is
    // the whole window, caption included.
    EXPECT_EQ(510, outer.right - outer.left);
    EXPECT_EQ(460, outer.bottom - outer.top);
    EXPECT_TRUE(IsWindowVisible(window));
    const std::string text = PageText(window);
    EXPECT_NE(std::string::npos, text.find("Address: alert.htm")) << text;
    // The title's leading space is dropped: " Virus outbreak " shows as "Title: Virus outbreak".
    EXPECT_NE(std::string::npos, text.find("Title: Virus outbreak")) << text;
    // The log holds one line per call, in call order; only each line's first word is compared.
    EXPECT_EQ("SetOption SetOption SetOption SetBaseDirectory CreateDialogWindow Advise Navigate ",
              FirstWords(host_.Lines(html_host::kCallLogName)));

    // The caller has released the host: its window keeps the process.
    EXPECT_TRUE(host_.Running());
    // Closing the window must fire exactly one WindowEnded, carrying the page address and reason
    // 0, and the process must then exit because nothing is left.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !sink.ended.empty(); }, 5000));
    ASSERT_EQ(1u, sink.ended.size());
    EXPECT_EQ("alert.htm", sink.ended[0]);
    EXPECT_EQ(0, sink.reasons[0]);
    EXPECT_TRUE(host_.WaitUntilEnded(10000));
}

TEST_F(HtmlHostTest, SlideInWindowWaitsHiddenForItsCallerToPlaceIt) {
    ComPtr<IVgHtmlHost> host = Create();
    ASSERT_TRUE(host);
    // kSlideIn makes the window start hidden; the 1 by 1 size does not matter because the caller
    // places it later.
    EXPECT_EQ(S_OK, host->CreateDialogWindow(html_host::kSlideIn, B("Slide").get(), kAlertStyle, 0, 0, 1, 1,
                                             EmptyVariant()));
    HWND window = WaitForWindow(html_host::kDialogClass, "Slide", 5000);
    ASSERT_TRUE(window);
    EXPECT_FALSE(IsWindowVisible(window));
    // One window per object.
    EXPECT_EQ(E_UNEXPECTED, host->CreateDialogWindow(0, B("Second").get(), kAlertStyle, 0, 0, 100, 100,
                                                     EmptyVariant()));
    // ActivateWindow shows the hidden window.
    EXPECT_EQ(S_OK, host->ActivateWindow());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(S_OK, host->CloseDialogWindow());
    // The window is already destroyed when CloseDialogWindow returns, so IsWindow fails right
    // away.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(S_FALSE, host->ActivateWindow()) << "no window: a non-zero result";
}

TEST_F(HtmlHostTest, PageFromPackageShowsItsTitle) {
    // The resource module's chimes are package entries; a page entry is read the same way.
    const std::string page = WritePage("page.htm", "<title>Package page</title>");
    ComPtr<IVgHtmlHost> host = Create();
    ASSERT_TRUE(host);
    ASSERT_EQ(S_OK, host->CreateDialogWindow(0, B("Package").get(), kAlertStyle, 0, 0, 300, 200, EmptyVariant()));
    // A package URL naming an entry the package lacks, with a query after it.
    const std::string url = "vdp://" + BinDir() + "\\BnRes.dll::missing.htm?AppId=kdr";
    EXPECT_EQ(S_OK, host->Navigate(B(url).get())) << "a page that cannot be read is still navigated to";
    HWND window = WaitForWindow(html_host::kDialogClass, "Package", 5000);
    const std::string text = PageText(window);
    // The failed read shows as "page not loaded" in the page field, not as a failed Navigate.
    EXPECT_NE(std::string::npos, text.find("page not loaded")) << text;
    // The same window navigates again, this time to an absolute file path.
    EXPECT_EQ(S_OK, host->Navigate(B(page).get()));
    EXPECT_NE(std::string::npos, PageText(window).find("Package page"));
}

TEST_F(HtmlHostTest, ExtractFileCopiesAPackageEntryForTheAccessKeyOnly) {
    const std::string package = BinDir() + "\\BnRes.dll";
    const std::string target = host_.FilePath("secalert.wav");
    struct Row {
        const char* what;
        bool rightKey;
        std::string source;
        std::string destination;
        HRESULT expected;
    };
    // Each row checks its HRESULT, and the loop also checks that target was not created.
    const Row rows[] = {
        {"wrong key", false, "vdp://" + package + "::secalert.wav", target, E_ACCESSDENIED},
        {"no entry separator", true, "vdp://" + package, target, E_INVALIDARG},
        {"not a package URL", true, package + "::secalert.wav", target, E_INVALIDARG},
        {"package on a share", true, "vdp://\\\\host\\share\\BnRes.dll::secalert.wav", target, E_INVALIDARG},
        {"relative destination", true, "vdp://" + package + "::secalert.wav", "secalert.wav", E_INVALIDARG},
        {"missing entry", true, "vdp://" + package + "::nothing.wav", target, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"missing package", true, "vdp://" + host_.FilePath("none.dll") + "::secalert.wav", target,
         kAnyFailure},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ComPtr<IVgHtmlHost> host = Create();
        ASSERT_TRUE(host);
        const std::wstring key = row.rightKey ? kAccessKey : L"{00000000-0000-0000-0000-000000000000}";
        Bstr keyText(SysAllocString(key.c_str()));
        const HRESULT hr = host->ExtractFile(keyText.get(), B(row.source).get(), B(row.destination).get());
        // The missing-package row only checks for failure, because the loader's error code differs
        // by platform.
        if (row.expected == kAnyFailure)
            EXPECT_TRUE(FAILED(hr)) << hr;
        else
            EXPECT_EQ(row.expected, hr);
        // No failing row may leave a file at target, not even a partial one.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
    }

    ComPtr<IVgHtmlHost> host = Create();
    ASSERT_TRUE(host);
    Bstr key(SysAllocString(kAccessKey));
    // The entry name's case differs from "secalert.wav" and still resolves; the copied file must
    // begin with "RIFF".
    ASSERT_EQ(S_OK, host->ExtractFile(key.get(), B("vdp://" + package + "::SecAlert.wav").get(), B(target).get()));
    Handle file(CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char head[4] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file.get(), head, sizeof head, &read, nullptr));
    // A file shorter than 4 bytes gives a shorter string, which fails this comparison.
    EXPECT_EQ("RIFF", std::string(head, read));
}

TEST_F(HtmlHostTest, ProcessEndsOnceItsLastObjectIsReleased) {
    ComPtr<IVgHtmlHost> first = Create();
    ComPtr<IVgHtmlHost> second = Create();
    ASSERT_TRUE(first && second);
    // Releasing one of two objects must leave the process running; releasing the last one must end
    // it within 10 s.
    first.reset();
    EXPECT_TRUE(host_.Running()) << "the second object keeps the process";
    second.reset();
    EXPECT_TRUE(host_.WaitUntilEnded(10000));
}

}  // namespace
}  // namespace vd::testing
