// VdBench: the benchmarks dev/bench runs inside the Wine prefix. Each prints
// one line per figure: the subject's and the baseline's median and the
// median of their per-round ratios.
//   VdBench start ROUNDS NAME WINDOW_CLASS COMMAND STOP_COMMAND|- MINIMAL_COMMAND
//   VdBench menu ROUNDS FOLDER MAIN_DEFINITION
//   VdBench pair ROUNDS NAME COMMAND BASELINE_COMMAND   (two processes, timed to their end)
//   VdBench checks ROUNDS PORT DEFINITION...           (the check path alone, in this process)
//   VdBench signed ROUNDS KEY_FILE DEFINITION          (signed update checks against unsigned ones)
//   VdBench posts PORT COUNT                           (the bare client of the update figure)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bare_posts.h"
#include "check_bench.h"
#include "menu_bench.h"
#include "rounds.h"
#include "start_probe.h"

namespace vd::bench {

namespace {

constexpr DWORD kRunTimeoutMs = 120000;

int RunPair(int rounds, const std::string& name, const std::string& command, const std::string& baseline) {
    Rounds pair{name, "ms", {}, {}};
    auto timed = [](const std::string& line, double* ms) {
        const double start = Now();
        const bool ok = RunToEnd(line, kRunTimeoutMs);
        *ms = (Now() - start) * 1000;
        if (!ok) fprintf(stderr, "failed: %s\n", line.c_str());
        return ok;
    };
    double ms = 0, baseMs = 0;
    if (!timed(command, &ms) || !timed(baseline, &baseMs)) return 1;
    for (int i = 0; i < rounds; ++i) {
        const bool commandFirst = i % 2 == 0;
        if (commandFirst && !timed(command, &ms)) return 1;
        if (!timed(baseline, &baseMs)) return 1;
        if (!commandFirst && !timed(command, &ms)) return 1;
        pair.Add(ms, baseMs);
    }
    pair.Report();
    return 0;
}

int Usage() {
    fputs("usage: VdBench start ROUNDS NAME WINDOW_CLASS COMMAND STOP_COMMAND|- MINIMAL_COMMAND\n"
          "       VdBench menu ROUNDS FOLDER MAIN_DEFINITION\n"
          "       VdBench pair ROUNDS NAME COMMAND BASELINE_COMMAND\n"
          "       VdBench checks ROUNDS PORT DEFINITION...\n"
          "       VdBench signed ROUNDS KEY_FILE DEFINITION\n"
          "       VdBench posts PORT COUNT\n",
          stderr);
    return 2;
}

}  // namespace

int Main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string mode = argv[1];
    if (mode == "posts" && argc == 4) {
        const long port = atol(argv[2]), count = atol(argv[3]);
        if (port <= 0 || port > 65535 || count <= 0 || count > 1000) return Usage();
        return RunBarePosts(unsigned(port), int(count));
    }
    const int rounds = atoi(argv[2]);
    if (rounds <= 0 || rounds > 1000) return Usage();
    if (mode == "start" && argc == 8) return RunStartProbe(rounds, argv[3], argv[4], argv[5], argv[6], argv[7]);
    if (mode == "menu" && argc == 5) return RunMenuBench(rounds, argv[3], argv[4]);
    if (mode == "pair" && argc == 6) return RunPair(rounds, argv[3], argv[4], argv[5]);
    if (mode == "checks" && argc >= 5) {
        const long port = atol(argv[3]);
        if (port <= 0 || port > 65535) return Usage();
        return RunCheckBench(rounds, unsigned(port), std::vector<std::string>(argv + 4, argv + argc));
    }
    if (mode == "signed" && argc == 5) return RunSignedCheckBench(rounds, argv[3], argv[4]);
    return Usage();
}

}  // namespace vd::bench

int main(int argc, char** argv) { return vd::bench::Main(argc, argv); }
