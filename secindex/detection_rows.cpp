/*
 * Holds the static detection tables. kVendorRootKeys gives one registry root per vendor number.
 * Four row arrays, one per category, say where a product's folder is read from, which default
 * folders and program files to try, and how its signature files are found. RowsOfCategory is the
 * only way the rows leave this file; it hands each array out as a pointer with a count that
 * TableOf takes from the array's size.
 */
#include "detection_rows.h"

namespace vd::secindex {

// Sixteen roots indexed by vendor number. Indices 4 and 15 name the same key, and index 9 is one
// App Paths entry rather than a vendor folder.
const char* const kVendorRootKeys[kVendorCount] = {
    "Software\\VandrelNet",
    "Software\\Vandrel",
    "Software\\Symantec",
    "Software\\TrendMicro",
    "Software\\Zone Labs",
    "Software\\FRISK Software International",
    "Software\\TinySoftware",
    "Software\\Kestrel",
    "Software\\Orlinex",
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\blackd.exe",
    "Software\\ComputerAssociates",
    "Software\\AhnLab",
    "Software\\Digital Arts\\iFilterPE",
    "Software\\IQS\\CyberSitter5",
    "Software\\SurfControl\\CyberPatrol Client",
    "Software\\Zone Labs",
};

// True for exactly 6, 13 and 14; every other number, including ones past the table, gives false.
bool ProbedWithoutRootKey(unsigned vendor) { return vendor == 6 || vendor == 13 || vendor == 14; }

namespace {

// Short aliases that keep the rows below on few lines.
constexpr SourceKind kValue = SourceKind::Value;
constexpr Base kPF = Base::ProgramFiles;
constexpr Base kWIN = Base::Windows;
constexpr Platform kAny = Platform::Any;

// Signature file names used by Pattern signatures; kTrendSig holds a wildcard.
constexpr char kTxsig[] = "TXSIG.DAT";
constexpr char kTrendSig[] = "LPT$VPN.*";
// Gives only the file pattern, with no registry source and no default folder.
const Signature kSuiteSig{SignatureKind::Pattern, kTxsig, {}, {}};
// Shared by two rows. Its folder comes from a registry value, with a second folder based under
// Program Files.
const Signature kTarnixEngineSig{
    SignatureKind::Pattern, kTxsig,
    {kValue, "Software\\Orlinex\\QRT\\Shared Components\\Tarnix Engine\\4.0.xx", "DAT"},
    {kPF, "Common Files\\Orlinex\\Tarnix Engine\\4.0.xx"}};
// Shared by all five rows with leading number 3.
const Signature kTrendSignature{SignatureKind::Pattern, kTrendSig, {}, {}};
// Keys that several rows read.
constexpr char kPcCillinKey[] = "Software\\TrendMicro\\PC-cillin";
constexpr char kInstalledApps[] = "Software\\Symantec\\InstalledApps";
constexpr char kZoneAlarmKey[] = "Software\\Zone Labs\\ZoneAlarm";

// Each row reads, in order: leading number, code, display name, platform, flags, source list,
// default folders, program files, a second file list, a version text or null, and the signature
// description. In every table the code's hex digits are the leading number followed by four digits
// whose last one is the table's category: 0 here, 1 firewall, 2 privacy, 3 antispam. For example,
// leading number 10 gives 0x100000.
const DetectionRow kAntivirusRows[] = {
    {0, 0x00000, "Vandrel Tarnix", kAny, kRowSuiteName,
     {{SourceKind::ClassServerFile, "{692E988D-1057-4c57-8078-26CF7AE54263}", nullptr}},
     {}, {nullptr}, {}, nullptr, kSuiteSig},
    {0, 0x00000, "Vandrel Tarnix", kAny, 0, {}, {{kWIN, "vdbin\\av\\rt"}},
     {"vgavrtcl.exe"}, {}, nullptr, kSuiteSig},
    {1, 0x10000, "Vandrel Tarnix", kAny, 0, {{kValue, "Software\\Vandrel\\Txchk95", "DAT"}},
     {{kPF, "Vandrel\\Tarnix95"}}, {"TXCHK95.EXE"}, {}, nullptr, kSuiteSig},
    {1, 0x10000, "Vandrel Tarnix", kAny, 0,
     {{kValue, "Software\\Vandrel\\Txchk95", "szProductLocation"}},
     {{kPF, "Orlinex\\Vandrel Tarnix"}, {kPF, "Vandrel\\Vandrel Tarnix"}}, {"TXCHK32.EXE"}, {}, nullptr,
     {SignatureKind::Pattern, kTxsig, {kValue, "Software\\Vandrel\\Txchk95", "DAT"}, {}}},
    {1, 0x10000, "Vandrel Tarnix", kAny, 0, {{kValue, "Software\\Vandrel\\Tarnix", "Location"}},
     {{kPF, "Vandrel\\Vandrel Tarnix"}}, {"TXMAIN.EXE"}, {}, nullptr, kTarnixEngineSig},
    {2, 0x20000, "Norton AntiVirus", kAny, 0,
     {{kValue, kInstalledApps, "NAV"}, {kValue, kInstalledApps, "NAV95"}, {kValue, kInstalledApps, "NAVNT"}},
     {{kPF, "Norton AntiVirus"}, {kPF, "NAVNT"}}, {"NAVW32.EXE", "NAVWNT.EXE"}, {}, nullptr,
     {SignatureKind::Symantec, nullptr, {}, {}}},
    {3, 0x30000, "Trend Micro PC-cillin", kAny, 0, {{kValue, kPcCillinKey, "Application Path"}},
     {{kPF, "Trend Micro\\PC-cillin 2002"}}, {"PCCMAIN.EXE"}, {}, nullptr, kTrendSignature},
    {3, 0x30000, "Trend Micro Virus Buster", kAny, 0, {{kValue, kPcCillinKey, "Application Path"}},
     {{kPF, "Trend Micro\\Virus Buster 2002"}, {kPF, "Trend Micro\\Virus Buster 2001"}}, {"PCCMAIN.EXE"}, {},
     nullptr, kTrendSignature},
    {3, 0x30000, "Trend Micro PC-cillin", Platform::NtOnly, 0,
     {{kValue, "Software\\TrendMicro\\PC-cillinNT\\7.0", "Application Path"}},
     {{kPF, "Trend Micro\\PC-cillin 2000"}}, {"PNTMAIN.EXE"}, {}, nullptr, kTrendSignature},
    {3, 0x30000, "Trend Micro PC-cillin", Platform::NotNt, 0,
     {{kValue, "Software\\TrendMicro\\PC-cillin98\\7.0", "Application Path"}},
     {{kPF, "Trend PC-cillin 2000"}}, {"PCCMAIN.EXE"}, {}, nullptr, kTrendSignature},
    {3, 0x30000, "Trend Micro PC-cillin", kAny, 0,
     {{kValue, "Software\\TrendMicro\\PC-cillin98\\4.0", "Application Path"}},
     {{kPF, "Trend PC-cillin 6.0"}}, {"PccWin98.EXE"}, {}, nullptr, kTrendSignature},
    {5, 0x50000, "FRISK F-Prot", kAny, 0,
     {{kValue, "Software\\FRISK Software International\\FP-Win", "Program Root"}},
     {{kPF, "FSI\\F-Prot"}}, {"FP-WIN.EXE"}, {}, nullptr, {SignatureKind::Pattern, "SIGN.DEF", {}, {}}},
    {7, 0x70000, "Vandrel Tarnix Rapida", kAny, 0,
     {{kValue, "Software\\Kestrel\\Agent\\Components\\TarnixRapida", "szInstallDir"}},
     {{kWIN, "Kestrel\\TxScan"}}, {"KESTRELSCN.DLL"}, {}, nullptr,
     {SignatureKind::Pattern, kTxsig, {kValue, "Software\\Kestrel\\Tarnix", "szDatDir"},
      {kWIN, "Kestrel\\Shared"}}},
    {8, 0x80000, "Vandrel Tarnix", kAny, 0,
     {{kValue, "Software\\Orlinex\\QRT\\Tarnix", "szInstallDir"},
      {kValue, "SOFTWARE\\Orlinex\\QRT\\Tarnix Enterprise\\CurrentVersion", "szInstallDir"}},
     {{kPF, "Orlinex\\Tarnix"}}, {"TXSHIELD32.EXE", "TXCHK32.EXE"}, {"TXSHIELD32.EXE"}, nullptr,
     kTarnixEngineSig},
    {10, 0x100000, "Computer Associates eTrust EZ Antivirus", kAny, 0,
     {{kValue, "Software\\ComputerAssociates\\Anti-Virus\\Resident", "VetPath"}},
     {{kPF, "Computer Associates\\eTrust EZ Armor\\eTrust EZ Antivirus"}}, {"VET32.EXE"}, {}, nullptr,
     {SignatureKind::ComputerAssociates, nullptr, {}, {}}},
    {11, 0x110000, "Dr. Ahn AntiVirus", kAny, 0, {{kValue, "Software\\AhnLab\\V3Pro", nullptr}},
     {{kPF, "V3"}}, {"V3PRO32.EXE"}, {}, nullptr, {SignatureKind::AhnLab, nullptr, {}, {}}},
};

// No firewall, privacy or antispam row sets a signature; all of them leave it empty. The two rows
// with leading number 4 differ only in the second of the four low code digits, 0x40101 against
// 0x40001. Rows 4 and 15 read the same registry value and default folder and differ only by
// program file.
const DetectionRow kFirewallRows[] = {
    {0, 0x00001, "Vandrel Palisade", kAny, 0, {{kValue, "Software\\VandrelNet\\Palisade", "Install Dir"}},
     {{kPF, "VandrelNet\\Palisade"}}, {"TWLCONSOLE.EXE"}, {}, nullptr, {}},
    {0, 0x00001, "Vandrel Palisade", kAny, kRowIfPreviousMissing,
     {{SourceKind::ClassServerFolder, "{06B8EBA6-9D9E-4cea-9301-AF7D3363E1FD}", nullptr}},
     {}, {"TWL.EXE"}, {}, nullptr, {}},
    {1, 0x10001, "Vandrel Firewall", kAny, 0,
     {{kValue, "Software\\Vandrel\\Vandrel Firewall", "InstallPath"}},
     {{kPF, "Vandrel\\Vandrel Firewall"}}, {"FWD.EXE"}, {}, nullptr, {}},
    {2, 0x20001, "Norton Palisade", kAny, kRowProgramMajor,
     {{kValue, kInstalledApps, "Norton Internet Security"}},
     {{kPF, "Norton Palisade"}, {kPF, "Norton Internet Security"}}, {"IAMAPP.EXE", "NISUM.EXE"}, {}, nullptr,
     {}},
    {3, 0x30001, "Trend Micro PC-cillin Palisade", kAny, kRowFirstPresentSource,
     {{kValue, kPcCillinKey, "Application Path"},
      {SourceKind::FolderOfValue, "Software\\TrendMicro\\Firewall", "ConfigPath"}},
     {}, {"PCCPFW.EXE"}, {}, nullptr, {}},
    {4, 0x40101, "Zone Labs ZoneAlarm Pro", kAny, 0, {{kValue, kZoneAlarmKey, "InstallDirectory"}},
     {{kPF, "Zone Labs\\ZoneAlarm"}}, {"ZAPRO.EXE"}, {}, nullptr, {}},
    {4, 0x40001, "Zone Labs ZoneAlarm", kAny, kRowIfPreviousMissing,
     {{kValue, kZoneAlarmKey, "InstallDirectory"}},
     {{kPF, "Zone Labs\\ZoneAlarm"}}, {"ZONEALARM.EXE"}, {}, nullptr, {}},
    {6, 0x60001, "Tiny Palisade", kAny, 0, {}, {{kPF, "Tiny Palisade"}}, {"PERSFW.EXE"}, {}, nullptr, {}},
    {9, 0x90001, "Internet Security Systems BlackICE", kAny, 0,
     {{kValue, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\blackd.exe", "Path"}},
     {{kPF, "ISS\\BlackICE"}, {kPF, "Network Ice\\BlackICE"}}, {"BLACKICE.EXE"}, {}, nullptr, {}},
    {15, 0x150001, "PCGATE", kAny, 0, {{kValue, kZoneAlarmKey, "InstallDirectory"}},
     {{kPF, "Zone Labs\\ZoneAlarm"}}, {"PCGATE.EXE"}, {}, nullptr, {}},
};

// Each row flagged kRowIfPreviousMissing, here and in the other tables, directly follows a row
// with the same leading number. Only the first row here carries a version text, "6,0,0,0". The
// second rows for 13 and 14 have no source and a Windows-based folder only; for 13 it is the
// Windows folder itself.
const DetectionRow kPrivacyRows[] = {
    {0, 0x00002, "Vandrel Cloakwell", kAny, 0,
     {{kValue,
       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{983DD781-10DA-4C25-8706-9E152DFCEF90}",
       "InstallLocation"}},
     {{kPF, "Vandrel\\Vandrel Cloakwell"}}, {"BULWARK.EXE"}, {}, "6,0,0,0", {}},
    {0, 0x00002, "Vandrel Cloakwell", kAny, kRowIfPreviousMissing,
     {{SourceKind::ClassServerFolder, "{13DB6EFF-AF1B-483e-8F7B-F1978AD6D4E1}", nullptr}},
     {}, {"vdcifapp.exe"}, {}, nullptr, {}},
    {1, 0x10102, "Vandrel Internet Security", kAny, 0,
     {{kValue, "Software\\Vandrel\\Vandrel Internet Security\\CurrentVersion\\Setup", "Location"}},
     {{kPF, "Vandrel\\Vandrel Internet Security"}}, {"BULWARK.EXE"}, {}, nullptr, {}},
    {1, 0x10002, "Vandrel Internet Bulwark", kAny, 0,
     {{kValue, "Software\\Vandrel\\Bulwark\\CurrentVersion\\Setup", "Location"}},
     {{kPF, "Vandrel\\Internet Bulwark"}}, {"BULWARK.EXE"}, {}, nullptr, {}},
    {2, 0x20002, "Norton Internet Security", kAny, 0, {{kValue, kInstalledApps, "Norton Internet Security"}},
     {{kPF, "Norton Internet Security Family Edition"}}, {"IAMAPP.EXE", "NISUM.EXE"}, {}, nullptr, {}},
    {12, 0x120002, "iFilter Personal Edition", kAny, 0,
     {{kValue, "Software\\Digital Arts\\iFilterPE", "Location"}},
     {{kPF, "Digital Arts\\i-FilterPE"}}, {"ifpe.exe"}, {}, nullptr, {}},
    {13, 0x130002, "CyberSitter", kAny, 0, {{kValue, "Software\\IQS\\CyberSitter5", "InstallDir"}},
     {{kPF, "CyberSitter5"}}, {"fss.exe"}, {}, nullptr, {}},
    {13, 0x130002, "CyberSitter", kAny, kRowIfPreviousMissing, {}, {{kWIN, ""}}, {"cyb2k.exe"}, {}, nullptr,
     {}},
    {14, 0x140002, "Cyber Patrol", kAny, 0,
     {{kValue, "Software\\SurfControl\\CyberPatrol Client", "InstallationDir"}},
     {{kPF, "Patrol"}}, {"CPHQ.exe"}, {"cp.exe"}, nullptr, {}},
    {14, 0x140002, "Cyber Patrol", kAny, kRowIfPreviousMissing, {}, {{kWIN, "Patrol"}}, {"cp.exe"}, {},
     nullptr, {}},
};

// Both rows have leading number 0. The first reads a class server folder; the second tries two
// registry values and then two default folders.
const DetectionRow kAntispamRows[] = {
    {0, 0x00003, "Vandrel Mailbane", kAny, 0,
     {{SourceKind::ClassServerFolder, "{FC3A92E5-E051-42ea-BBDA-F8F38D074FF8}", nullptr}},
     {}, {"GXEAGENT.EXE"}, {}, nullptr, {}},
    {0, 0x00003, "Vandrel Mailbane", kAny, kRowIfPreviousMissing,
     {{kValue, "Software\\VandrelNet\\Mailbane", "Install Dir"},
      {kValue, "Software\\VandrelNet\\Mailbane\\Install Dir", nullptr}},
     {{kPF, "VandrelNet\\Mailbane"}, {kPF, "Vandrel\\Mailbane"}}, {"MAILBANE.EXE"}, {}, nullptr, {}},
};

// The count comes from the array type, e.g. kAntispamRows gives {kAntispamRows, 2}, so adding a
// row needs no count edit.
template <size_t N>
constexpr RowTable TableOf(const DetectionRow (&rows)[N]) { return {rows, N}; }

}  // namespace

RowTable RowsOfCategory(Category category) {
    switch (category) {
        case kAntivirus: return TableOf(kAntivirusRows);
        case kFirewall: return TableOf(kFirewallRows);
        case kPrivacy: return TableOf(kPrivacyRows);
        case kAntispam: return TableOf(kAntispamRows);
    }
    // Any other category value gets a null table with count 0, so a loop over count runs no rows.
    return {nullptr, 0};
}

}  // namespace vd::secindex
