// How much the security index object's creation costs beyond the registry
// and file probes it cannot avoid: a machine with every vendor row
// populated, object creation timed against a replay of exactly the probes
// one creation made, in alternating rounds. Prints both medians and the
// median of the per-round ratios (goal: at most 1.2).
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "detection_rows.h"
#include "fixture_machine.h"
#include "index_model.h"
#include "support/owners.h"
#include "site_lock.h"
#include "vdscindx.h"
#include "win_probe_system.h"

namespace vd::secindex {
namespace {

// Forwards to the real machine and remembers every probe for a replay.
class RecordingProbeSystem : public ProbeSystem {
public:
    // Closures in the order the probes were made; each one repeats one real probe with the
    // arguments it had.
    std::vector<std::function<void()>> probes;

    // Every probe is replayed with outputs of its own: the caller's are gone by then.
    template <typename Call>
    auto Record(Call call) {
        probes.push_back([call] { call(); });
        return call();
    }
    template <typename Out, typename Call>
    bool RecordOut(Out* out, Call call) {
        // The replay writes into a value-initialized scratch of the output type, because the
        // caller's output object may no longer exist at replay time.
        probes.push_back([call] { Out scratch{}; call(&scratch); });
        return call(out);
    }
    std::string ProgramFilesFolder() override { return Record([this] { return real_.ProgramFilesFolder(); }); }
    std::string WindowsFolder() override { return Record([this] { return real_.WindowsFolder(); }); }
    std::string SystemFolder() override { return Record([this] { return real_.SystemFolder(); }); }
    bool IsNtFamily() override { return Record([this] { return real_.IsNtFamily(); }); }
    unsigned AnsiCodePage() override { return Record([this] { return real_.AnsiCodePage(); }); }
    uint32_t NowUtc() override { return Record([this] { return real_.NowUtc(); }); }
    // The by-copy capture copies key, so the replay does not rely on the caller's string.
    bool KeyExists(const std::string& key) override { return Record([=] { return real_.KeyExists(key); }); }
    bool ReadValue(const std::string& key, const char* value, std::string* out) override {
        return RecordOut(out, [=](std::string* o) { return real_.ReadValue(key, value, o); });
    }
    bool ReadBinaryValue(const std::string& key, const char* value, std::vector<uint8_t>* out) override {
        return RecordOut(out, [=](std::vector<uint8_t>* o) { return real_.ReadBinaryValue(key, value, o); });
    }
    bool ClassServerPath(const char* clsid, std::string* out) override {
        return RecordOut(out, [=](std::string* o) { return real_.ClassServerPath(clsid, o); });
    }
    bool SuiteAntivirusName(std::string* out) override {
        return RecordOut(out, [=](std::string* o) { return real_.SuiteAntivirusName(o); });
    }
    bool SuiteApplicationState(unsigned category, uint32_t* state) override {
        return RecordOut(state, [=](uint32_t* o) { return real_.SuiteApplicationState(category, o); });
    }
    bool FileVersion(const std::string& path, uint32_t* ms, uint32_t* ls) override {
        // Two outputs do not fit RecordOut, so the replay gets two local zeros of its own.
        probes.push_back([=] { uint32_t a = 0, b = 0; real_.FileVersion(path, &a, &b); });
        return real_.FileVersion(path, ms, ls);
    }
    uint32_t NewestWriteTime(const std::string& pattern) override {
        return Record([=] { return real_.NewestWriteTime(pattern); });
    }
    bool IsDirectory(const std::string& path) override { return Record([=] { return real_.IsDirectory(path); }); }
    bool FileExists(const std::string& path) override { return Record([=] { return real_.FileExists(path); }); }
    std::string IniString(const std::string& file, const char* section, const char* key, const char* fallback) override {
        // section, key and fallback are copied into strings the closure owns, and the replay
        // passes their c_str pointers.
        const std::string s = section, k = key, f = fallback;
        return Record([=] { return real_.IniString(file, s.c_str(), k.c_str(), f.c_str()); });
    }
    bool IniSectionNames(const std::string& file, std::vector<std::string>* out) override {
        return RecordOut(out, [=](std::vector<std::string>* o) { return real_.IniSectionNames(file, o); });
    }
    bool LatestVersionsFile(std::string* path) override {
        return RecordOut(path, [=](std::string* o) { return real_.LatestVersionsFile(o); });
    }
    bool LocalToUtc(int y, int mo, int d, int h, int mi, int s, uint32_t* utc) override {
        return RecordOut(utc, [=](uint32_t* o) { return real_.LocalToUtc(y, mo, d, h, mi, s, o); });
    }

private:
    // Makes every actual probe; both the first call and each replay go through it.
    WindowsProbeSystem real_;
};

// One registry value and one program file (with signatures) per vendor row
// that reads a value; the others get their files in their default folders.
void PopulateEveryVendorRow(testing::FixtureMachine& machine, std::vector<std::string>* keep) {
    std::vector<testing::FixtureValue> values;
    std::vector<testing::FixtureFile> files;
    std::string latest;
    int row = 0;
    for (unsigned c = 0; c < kCategoryCount; ++c) {
        const RowTable table = RowsOfCategory(Category(c));
        for (size_t i = 0; i < table.count; ++i, ++row) {
            const DetectionRow& r = table.rows[i];
            // Rows that list no program use "server.dll" as the file name.
            const char* program = r.programs[0] ? r.programs[0] : "server.dll";
            // One folder per row, numbered across all categories. The counter also advances for
            // skipped rows, because continue still runs the loop's increment.
            keep->push_back("%TMP%\\row" + std::to_string(row));
            // This reference stays valid only while keep does not reallocate, which the reserve in
            // Run guards against.
            const std::string& folder = keep->back();
            // A value-sourced row gets its first source's registry value pointing at the row's
            // folder, with its program inside that folder. A row with a default folder gets its
            // program under %WIN% or %PF% plus that subfolder.
            if (r.sources[0].kind == SourceKind::Value) {
                values.push_back({r.sources[0].key, r.sources[0].value, folder.c_str()});
                keep->push_back(folder + "\\" + program);
            } else if (r.defaults[0].base != Base::None) {
                keep->push_back(std::string(r.defaults[0].base == Base::Windows ? "%WIN%\\" : "%PF%\\") +
                                r.defaults[0].sub + "\\" + program);
            } else {
                // Rows with neither get no files and no latest-versions section.
                continue;
            }
            files.push_back({keep->back().c_str(), "4.1.0.4", 30});
            // Cuts at the last backslash: "%TMP%\row5\A.EXE" gives "%TMP%\row5\TXSIG.DAT".
            keep->push_back(keep->back().substr(0, keep->back().find_last_of('\\')) + "\\TXSIG.DAT");
            files.push_back({keep->back().c_str(), nullptr, 3});
            char section[64];
            snprintf(section, sizeof(section), "[%x]\r\nProductVersion=4.1.0.9\r\n", r.code);
            latest += section;
        }
    }
    // The machine takes all values, files and the versions text at once, after the loop.
    machine.Values(values);
    machine.Files(files);
    machine.LatestVersions(latest.c_str());
}

int Run() {
    ComApartment apartment;
    testing::RegisterAgentClassHere();
    testing::FixtureMachine machine;
    std::vector<std::string> keep;
    // Each row pushes at most three texts; going past 1024 would move them and break those
    // pointers.
    keep.reserve(1024);  // the fixture tables point into these texts
    PopulateEveryVendorRow(machine, &keep);

    RecordingProbeSystem recorder;
    ModuleMessageTexts texts;
    {
        // One model initialization through the recorder fills probes with the sequence of one
        // rating. The model is destroyed at the end of the block, while the recorder keeps the
        // probes for the replays.
        SecurityIndexModel model(recorder, texts);
        if (model.Initialize() != kIndexOk) {
            printf("secindex bench: the fixture machine could not be rated\n");
            return 1;
        }
    }
    // The object must see the same machine: its overall index proves it rated it.
    ComPtr<IVdSecurityIndex> checked;
    ComPtr<IOleObject> ole;
    VARIANT overall, result;
    VariantInit(&overall);
    VariantInit(&result);
    // Each step runs only if the one before it succeeded. The host names are set with
    // kContainerAccessKey before the overall index is requested, and a result other than 0 also
    // counts as failure.
    if (FAILED(CoCreateInstance(CLSID_CoVdSecurityIndex, nullptr, CLSCTX_INPROC_SERVER, IID_IVdSecurityIndex,
                                checked.receiveVoid())) ||
        FAILED(checked.As(IID_IOleObject, &ole)) || FAILED(ole->SetHostNames(L"bench", kContainerAccessKey)) ||
        FAILED(checked->GetOverallSecurityIndex(&overall, &result)) || result.lVal != 0) {
        printf("secindex bench: VdScIndx.dll is not registered or could not rate the machine\n");
        return 1;
    }
    // Alternating rounds of object creations and replays of their probes.
    constexpr int kRounds = 9, kPerRound = 5;
    bench::Rounds figure{"security index creation", "ms", {}, {}};
    for (int round = 0; round < kRounds; ++round) {
        double start = bench::Now();
        for (int i = 0; i < kPerRound; ++i) {
            // Each object goes out of scope at the end of its own iteration.
            ComPtr<IVdSecurityIndex> object;
            if (FAILED(CoCreateInstance(CLSID_CoVdSecurityIndex, nullptr, CLSCTX_INPROC_SERVER, IID_IVdSecurityIndex,
                                        object.receiveVoid()))) {
                printf("secindex bench: VdScIndx.dll is not registered\n");
                return 1;
            }
        }
        // Mean milliseconds per creation in this round: elapsed time scaled by 1000 and divided by
        // 5.
        const double creation = (bench::Now() - start) * 1000 / kPerRound;
        start = bench::Now();
        for (int i = 0; i < kPerRound; ++i)
            for (const auto& probe : recorder.probes) probe();
        // Creation and replay times from the same round are added as one pair.
        figure.Add(creation, (bench::Now() - start) * 1000 / kPerRound);
    }
    // overall holds the index from the checked object, not from the timed ones.
    printf("secindex bench: overall index %ld from %zu probes\n", overall.lVal, recorder.probes.size());
    figure.Report();
    testing::UnregisterAgentClass();
    return 0;
}

}  // namespace
}  // namespace vd::secindex

int main() { return vd::secindex::Run(); }
