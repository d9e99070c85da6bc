/*
 * Exercises ProductScanner against FakeProbeSystem, an in-memory machine of registry keys and
 * values, files with versions and dates, class servers, ini entries, code page and platform
 * family. A table of scenarios checks which rows each category lists and in what order. Further
 * tests check recorded versions and dates, where signature dates come from, Initialize and
 * AddProduct results, and product code arithmetic. Every machine gets a latest-versions file
 * before scanning, because Initialize refuses without one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "fake_probe_system.h"
#include "product_scanner.h"

namespace vd::secindex {
namespace {

using testing::FakeProbeSystem;

// Packs the high version dword with major in the top 16 bits and minor below, so V(3, 12) is
// 0x0003000C.
constexpr uint32_t V(unsigned major, unsigned minor) { return major << 16 | minor; }

// "code name" of every product of a category, in list order.
std::string Listing(const ProductScanner& scanner, Category category) {
    std::string text;
    for (const DetectedProduct& p : scanner.List(category)) {
        char line[160];
        // Codes print in hex, so 0x130002 shows as "130002".
        snprintf(line, sizeof(line), "%s%x %s", text.empty() ? "" : "; ", p.code, p.name.c_str());
        text += line;
    }
    return text;
}

struct Scenario {
    const char* what;
    // Configures the fake machine before the scanner is built.
    std::function<void(FakeProbeSystem&)> setUp;
    const char* lists[kCategoryCount];  // antivirus, firewall, privacy, anti-spam
};

TEST(ProductDetection, FindsEachVendorsRowsInVendorOrder) {
    const Scenario scenarios[] = {
        {"nothing installed", [](FakeProbeSystem&) {}, {"", "", "", ""}},
        {"registry folder with a trailing backslash",
         [](FakeProbeSystem& m) {
             // The trailing backslash must not break the join with the program name.
             m.Value("Software\\FRISK Software International\\FP-Win", "Program Root", "D:\\FProt\\");
             m.AddFile("D:\\FProt\\FP-WIN.EXE", V(3, 12), 0, 5);
         },
         {"50000 FRISK F-Prot", "", "", ""}},
        {"empty registry value falls back to the default folder",
         [](FakeProbeSystem& m) {
             // An empty value counts as absent, so the default folder under the fake program files
             // folder is searched.
             m.Value("Software\\FRISK Software International\\FP-Win", "Program Root", "");
             m.AddFile("C:\\PF\\FSI\\F-Prot\\FP-WIN.EXE", V(3, 12), 0, 5);
         },
         {"50000 FRISK F-Prot", "", "", ""}},
        {"a vendor without its root key is skipped",
         [](FakeProbeSystem& m) { m.AddFile("C:\\PF\\FSI\\F-Prot\\FP-WIN.EXE", V(3, 12), 0, 5); },
         {"", "", "", ""}},
        {"vendors 6, 13 and 14 are probed without their keys",
         [](FakeProbeSystem& m) {
             // These three vendors' rows are matched by their files alone, with no registry key.
             m.AddFile("C:\\PF\\Tiny Palisade\\PERSFW.EXE", 0, 0, 5);
             m.AddFile("C:\\WIN\\cyb2k.exe", 0, 0, 5);
             m.AddFile("C:\\WIN\\Patrol\\cp.exe", 0, 0, 5);
         },
         {"", "60001 Tiny Palisade", "130002 CyberSitter; 140002 Cyber Patrol", ""}},
        {"suite privacy below the minimum version goes on to its class server",
         [](FakeProbeSystem& m) {
             m.AddKey("Software\\VandrelNet");
             // Version 5.9 is below the minimum, so the scanner goes on to the class server's
             // folder and finds 6.1 there; only one row is listed.
             m.AddFile("C:\\PF\\Vandrel\\Vandrel Cloakwell\\BULWARK.EXE", V(5, 9), 0, 5);
             // The folder of the registered class server DLL is where the newer program is looked
             // for.
             m.classes["{13DB6EFF-AF1B-483e-8F7B-F1978AD6D4E1}"] = "C:\\Cloak\\vdcifsrv.dll";
             m.AddFile("C:\\Cloak\\vdcifapp.exe", V(6, 1), 0, 5);
         },
         {"", "", "2 Vandrel Cloakwell", ""}},
        {"suite privacy at the minimum version",
         [](FakeProbeSystem& m) {
             m.AddKey("Software\\VandrelNet");
             // At 6.0 the minimum is met without any class-server lookup.
             m.AddFile("C:\\PF\\Vandrel\\Vandrel Cloakwell\\BULWARK.EXE", V(6, 0), 0, 5);
         },
         {"", "", "2 Vandrel Cloakwell", ""}},
        {"ZoneAlarm Pro hides ZoneAlarm; PCGATE is listed beside it",
         [](FakeProbeSystem& m) {
             m.Value("Software\\Zone Labs\\ZoneAlarm", "InstallDirectory", "E:\\ZA");
             // With the Pro file present, only the Pro row 40101 is listed, not 40001; the third
             // file adds a separate row of vendor 15.
             m.AddFile("E:\\ZA\\ZAPRO.EXE", V(3, 0), 0, 5);
             m.AddFile("E:\\ZA\\ZONEALARM.EXE", V(3, 0), 0, 5);
             m.AddFile("E:\\ZA\\PCGATE.EXE", V(1, 0), 0, 5);
         },
         {"", "40101 Zone Labs ZoneAlarm Pro; 150001 PCGATE", "", ""}},
        {"ZoneAlarm without Pro",
         [](FakeProbeSystem& m) {
             m.Value("Software\\Zone Labs\\ZoneAlarm", "InstallDirectory", "E:\\ZA");
             m.AddFile("E:\\ZA\\ZONEALARM.EXE", V(3, 0), 0, 5);
         },
         {"", "40001 Zone Labs ZoneAlarm", "", ""}},
        {"the suite's antivirus comes before another vendor's, both Trend rows found",
         [](FakeProbeSystem& m) {
             m.AddKey("Software\\VandrelNet");
             // The suite's antivirus is found through the class server DLL itself, and its listed
             // name comes from suiteName.
             m.classes["{692E988D-1057-4c57-8078-26CF7AE54263}"] = "C:\\VD\\AV\\vdavsrv.dll";
             m.AddFile("C:\\VD\\AV\\vdavsrv.dll", V(4, 1), 0, 5);
             m.suiteName = "Vandrel Tarnix Deluxe";
             // One install yields two rows with the same code 30000, listed after the suite's row
             // with code 0.
             m.Value("Software\\TrendMicro\\PC-cillin", "Application Path", "F:\\Trend");
             m.AddFile("F:\\Trend\\PCCMAIN.EXE", V(10, 0), 0, 5);
         },
         {"0 Vandrel Tarnix Deluxe; 30000 Trend Micro PC-cillin; 30000 Trend Micro Virus Buster", "", "", ""}},
        {"Japanese systems list Virus Buster first",
         [](FakeProbeSystem& m) {
             // Code page 932 swaps the order of this vendor's two antivirus rows.
             m.codePage = 932;
             m.Value("Software\\TrendMicro\\PC-cillin", "Application Path", "F:\\Trend");
             m.AddFile("F:\\Trend\\PCCMAIN.EXE", V(10, 0), 0, 5);
         },
         {"30000 Trend Micro Virus Buster; 30000 Trend Micro PC-cillin", "", "", ""}},
        {"Trend firewall from the folder of its configuration file",
         [](FakeProbeSystem& m) {
             // The folder is taken from the path of the configuration file.
             m.Value("Software\\TrendMicro\\Firewall", "ConfigPath", "G:\\TFW\\pfw.ini");
             m.AddFile("G:\\TFW\\PCCPFW.EXE", 0, 0, 5);
         },
         {"", "30001 Trend Micro PC-cillin Palisade", "", ""}},
        {"a stale first registry value does not hide the install a later one names",
         [](FakeProbeSystem& m) {
             // The first value names a folder without the program; the scanner goes on to the
             // second value instead of stopping.
             m.Value("Software\\Symantec\\InstalledApps", "NAV", "E:\\Gone");
             m.Value("Software\\Symantec\\InstalledApps", "NAVNT", "E:\\NAVNT");
             m.AddFile("E:\\NAVNT\\NAVWNT.EXE", V(7, 0), 0, 5);
             // The same holds for another vendor, whose later key names the install with code
             // 80000.
             m.Value("Software\\Orlinex\\QRT\\Tarnix", "szInstallDir", "E:\\Old");
             m.Value("SOFTWARE\\Orlinex\\QRT\\Tarnix Enterprise\\CurrentVersion", "szInstallDir", "E:\\Ent");
             m.AddFile("E:\\Ent\\TXCHK32.EXE", V(8, 0), 0, 5);
             // The suite's anti-spam: a stale named value, then the default value of a subkey,
             // which finds the program.
             m.Value("Software\\VandrelNet\\Mailbane", "Install Dir", "H:\\Gone");
             m.Value("Software\\VandrelNet\\Mailbane\\Install Dir", nullptr, "H:\\Mail");
             m.AddFile("H:\\Mail\\MAILBANE.EXE", V(2, 0), 0, 5);
         },
         {"20000 Norton AntiVirus; 80000 Vandrel Tarnix", "", "", "3 Vandrel Mailbane"}},
        {"registry values that name no install leave the default folders unused",
         [](FakeProbeSystem& m) {
             // A value that names no install stops the search, so the program in the default
             // folder is not listed.
             m.Value("Software\\Symantec\\InstalledApps", "NAV", "E:\\Gone");
             m.AddFile("C:\\PF\\Norton AntiVirus\\NAVW32.EXE", V(7, 0), 0, 5);
         },
         {"", "", "", ""}},
        {"Trend firewall reads its configuration file only when the first value is missing",
         [](FakeProbeSystem& m) {
             // The first value exists but is stale, so the configuration file is never read and
             // nothing is listed.
             m.Value("Software\\TrendMicro\\PC-cillin", "Application Path", "F:\\Gone");
             m.Value("Software\\TrendMicro\\Firewall", "ConfigPath", "G:\\TFW\\pfw.ini");
             m.AddFile("G:\\TFW\\PCCPFW.EXE", 0, 0, 5);
         },
         {"", "", "", ""}},
        {"Norton firewall: each program in every default folder before the next program",
         [](FakeProbeSystem& m) {
             // The root key alone enables the default folders; two matching programs in different
             // default folders still give a single row, 20001.
             m.AddKey("Software\\Symantec");
             m.AddFile("C:\\PF\\Norton Palisade\\NISUM.EXE", V(1, 0), 0, 5);
             m.AddFile("C:\\PF\\Norton Internet Security\\IAMAPP.EXE", V(2, 0), 0, 5);
         },
         {"", "20001 Norton Palisade", "", ""}},
        {"suite anti-spam from its registry after the class server misses",
         [](FakeProbeSystem& m) {
             // The default value of the subkey, with a trailing backslash, is used because no
             // class server is registered here.
             m.Value("Software\\VandrelNet\\Mailbane\\Install Dir", nullptr, "H:\\Mail\\");
             m.AddFile("H:\\Mail\\MAILBANE.EXE", V(2, 0), 0, 5);
         },
         {"", "", "", "3 Vandrel Mailbane"}},
        {"both Vandrel privacy rows",
         [](FakeProbeSystem& m) {
             // Both rows are listed, 10102 before 10002.
             m.AddKey("Software\\Vandrel");
             m.AddFile("C:\\PF\\Vandrel\\Vandrel Internet Security\\BULWARK.EXE", 0, 0, 5);
             m.AddFile("C:\\PF\\Vandrel\\Internet Bulwark\\BULWARK.EXE", 0, 0, 5);
         },
         {"", "", "10102 Vandrel Internet Security; 10002 Vandrel Internet Bulwark", ""}},
        {"Trend 2000 row by platform family",
         [](FakeProbeSystem& m) {
             // With nt false, files for both platform families exist, yet exactly one row, 30000,
             // is listed.
             m.nt = false;
             m.AddKey("Software\\TrendMicro");
             m.AddFile("C:\\PF\\Trend Micro\\PC-cillin 2000\\PNTMAIN.EXE", 0, 0, 5);
             m.AddFile("C:\\PF\\Trend PC-cillin 2000\\PCCMAIN.EXE", 0, 0, 5);
         },
         {"30000 Trend Micro PC-cillin", "", "", ""}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        FakeProbeSystem machine;
        // A one-section latest-versions file, so that Initialize succeeds.
        machine.LatestFile({{"0", "1.0.0.0"}});
        s.setUp(machine);
        ProductScanner scanner(machine);
        ASSERT_EQ(kIndexOk, scanner.Initialize());
        for (unsigned c = 0; c < kCategoryCount; ++c)
            EXPECT_EQ(s.lists[c], Listing(scanner, Category(c))) << "category " << c;
    }
}

TEST(ProductDetection, RecordsVersionDatesAndSignatureDates) {
    FakeProbeSystem machine;
    machine.LatestFile({{"0"}});
    // The DAT value points to a separate signature folder; the product folder's TXSIG.DAT, dated
    // 9999, must be ignored.
    machine.Value("Software\\Vandrel\\Txchk95", "szProductLocation", "D:\\Tx");
    machine.Value("Software\\Vandrel\\Txchk95", "DAT", "D:\\TxDefs");
    machine.AddFile("D:\\Tx\\TXCHK32.EXE", 0x00040001, 0x00020003, 1000);
    machine.AddFile("D:\\Tx\\TXSIG.DAT", 0, 0, 9999);  // not where this row looks
    machine.AddFile("D:\\TxDefs\\TXSIG.DAT", 0, 0, 2000);
    // A Symantec install whose definitions are named by definfo.dat.
    machine.Value("Software\\Symantec\\InstalledApps", "NAV", "E:\\NAV");
    machine.Value("Software\\Symantec\\InstalledApps", "AVENGEDEFS", "E:\\Defs\\");
    machine.AddFile("E:\\NAV\\NAVWNT.EXE", V(9, 0), 0, 1500);
    machine.AddFile("E:\\Defs\\definfo.dat", 0, 0, 1);
    // Fake ini entries are keyed by the lower-case path, section and key joined with '|'.
    machine.ini["e:\\defs\\definfo.dat|defdates|curdefs"] = "20021201.004";
    // Fake directories are listed in lower case as well.
    machine.directories.insert("e:\\defs\\20021201.004");
    machine.AddFile("E:\\Defs\\20021201.004\\VIRSCAN1.DAT", 0, 0, 3000);
    // The expected signature date is 3500, the newer of the two VIRSCAN files.
    machine.AddFile("E:\\Defs\\20021201.004\\VIRSCAN2.DAT", 0, 0, 3500);
    // Computer Associates: the newest of its three signature files.
    machine.Value("Software\\ComputerAssociates\\Anti-Virus\\Resident", "VetPath", "F:\\CA");
    machine.AddFile("F:\\CA\\VET32.EXE", 0, 0, 1);
    // The newest present file, 4100, wins; only two of the three names exist here, and the missing
    // one does not stop detection.
    machine.AddFile("F:\\CA\\VET.DA1", 0, 0, 4100);
    machine.AddFile("F:\\CA\\BOOT.DAT", 0, 0, 4000);
    ProductScanner scanner(machine);
    ASSERT_EQ(kIndexOk, scanner.Initialize());
    const auto& av = scanner.List(kAntivirus);
    // Rows come out in vendor order: 0x10000, 0x20000, then 0x100000.
    ASSERT_EQ(3u, av.size());
    EXPECT_EQ(0x10000u, av[0].code);
    EXPECT_EQ(4, av[0].version.major);
    EXPECT_EQ(1, av[0].version.minor);
    EXPECT_EQ(2, av[0].version.build);
    EXPECT_EQ(3, av[0].version.revision);
    EXPECT_EQ(1000u, av[0].productDate);
    EXPECT_EQ(2000u, av[0].signatureDate);
    EXPECT_EQ(0x20000u, av[1].code);
    EXPECT_EQ(3500u, av[1].signatureDate);
    EXPECT_EQ(0x100000u, av[2].code);
    EXPECT_EQ(4100u, av[2].signatureDate);
    // now() reports the fake machine's clock.
    EXPECT_EQ(machine.now, scanner.now());
}

TEST(ProductDetection, SymantecFallsBackToTheLocalUpdateTime) {
    FakeProbeSystem machine;
    machine.LatestFile({{"0"}});
    machine.Value("Software\\Symantec\\InstalledApps", "NAV", "E:\\NAV");
    machine.AddFile("E:\\NAV\\NAVW32.EXE", 0, 0, 1);
    // 2002-12-31 10:20:30 as a SYSTEMTIME (year, month, weekday, day, h, m, s, ms).
    machine.binaries["software\\symantec\\norton antivirus\\virusdefs\\lastupdate|lastupdate"] = {
        0xD2, 0x07, 12, 0, 2, 0, 31, 0, 10, 0, 20, 0, 30, 0, 0, 0};
    // No definitions folder exists here, so the date must come from the raw SYSTEMTIME stored
    // above under lower-case key and value names.
    ProductScanner scanner(machine);
    ASSERT_EQ(kIndexOk, scanner.Initialize());
    ASSERT_EQ(1u, scanner.List(kAntivirus).size());
    EXPECT_EQ(1041330030u, scanner.List(kAntivirus)[0].signatureDate);
}

TEST(ProductDetection, InitializationFailuresAndOnce) {
    FakeProbeSystem noLatest;
    ProductScanner withoutFile(noLatest);
    EXPECT_EQ(kIndexNoLatestVersions, withoutFile.Initialize());
    // AddProduct is refused before a successful Initialize.
    EXPECT_EQ(kIndexNotInitialized, withoutFile.AddProduct(0, 0, 0, 0, 0, "x"));

    FakeProbeSystem noFolders;
    noFolders.LatestFile({{"0"}});
    // Without a program files folder, Initialize reports kIndexNoFolders even though a
    // latest-versions file exists.
    noFolders.programFiles.clear();
    EXPECT_EQ(kIndexNoFolders, ProductScanner(noFolders).Initialize());

    FakeProbeSystem machine;
    machine.LatestFile({{"0"}});
    ProductScanner scanner(machine);
    ASSERT_EQ(kIndexOk, scanner.Initialize());
    // A second Initialize is refused until Reset.
    EXPECT_EQ(kIndexAlreadyInitialized, scanner.Initialize());
    // An empty name is rejected even on an initialized scanner.
    EXPECT_EQ(kIndexBadArgument, scanner.AddProduct(0, 0, 0, 0, 0, ""));
    // The low digit 4 names no category; the listings use 0 to 3 for antivirus, firewall, privacy
    // and anti-spam.
    EXPECT_EQ(kIndexNoCategory, scanner.AddProduct(0x04, 0, 0, 0, 0, "x"));
    EXPECT_EQ(kIndexOk, scanner.AddProduct(0x03, 0, 0, 0, 0, "x"));
    // Reset empties the lists and lets Initialize run again.
    scanner.Reset();
    EXPECT_TRUE(scanner.List(kAntispam).empty());
    EXPECT_EQ(kIndexOk, scanner.Initialize());
}

TEST(ProductCode, VendorDigitsReadAsHex) {
    // The vendor number's decimal digits become hex digits: vendor 15 gives 0x150001, not 0xF0001,
    // and (4, 1, 1) gives 0x40101.
    EXPECT_EQ(0x40101u, MakeProductCode(4, 1, 1));
    EXPECT_EQ(0x150001u, MakeProductCode(15, 0, 1));
    EXPECT_EQ(0x120002u, MakeProductCode(12, 0, 2));
    // Code 3, vendor 0, counts as a suite product; 0x10000, vendor 1, does not.
    EXPECT_TRUE(IsSuiteProduct(3));
    EXPECT_FALSE(IsSuiteProduct(0x10000));
}

}  // namespace
}  // namespace vd::secindex
