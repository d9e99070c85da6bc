#pragma once
// What callers of the HTML dialog host (vghtml.exe, IVgHtmlHost in
// vghtml.idl) rely on besides the interface: its window class, the flags and
// options of its calls, the package URLs it reads, and the call log the
// stand-in keeps beside itself.
namespace vd::html_host {

// Top-level page windows.
constexpr char kDialogClass[] = "VGHTML_DLG_CLASS";

// CreateDialogWindow flags: the window is created hidden, for the caller to
// place next to the taskbar and show.
constexpr long kSlideIn = 8;

// SetOption numbers (VT_BOOL values).
constexpr long kOptionNoContextMenu = 1;
constexpr long kOptionScrollBars = 2;
constexpr long kOptionNoBorder = 3;

// Package URLs: "vdp://<package path>::<entry>", optionally "?<query>".
constexpr char kPackageScheme[] = "vdp://";
constexpr char kPackageSeparator[] = "::";

// The stand-in appends one line per call to this file beside its program.
constexpr char kCallLogName[] = "vghtml.log";
// Without an HTML engine the stand-in runs a page's scripts instead; what
// they write (document.write) and their errors go to this file beside it,
// each navigation's lines between "page <address>" and "page end".
constexpr char kPageLogName[] = "vghtml.page.log";

}  // namespace vd::html_host
