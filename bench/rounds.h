#pragma once
// What every benchmark of VdBench shares: a clock, the median, and the
// printed result of two subjects measured in alternating rounds.
#include <windows.h>

#include <string>
#include <vector>

namespace vd::bench {

// Seconds on the performance counter.
double Now();

double Median(std::vector<double> values);

// One figure over alternating rounds: the subject's and the baseline's value
// per round. Prints both medians and the median of the per-round ratios as
// "<name>: subject <median> baseline <median> ratio <r>x" (one line that
// dev/bench reads), and returns the ratio.
struct Rounds {
    std::string name;
    std::string unit;  // "ms" or "MB"
    std::vector<double> subject, baseline;

    void Add(double subjectValue, double baselineValue);
    double Report() const;
};

// Runs a command line to its end; false when it could not start, took longer
// than `timeoutMs` or ended with a non-zero code.
bool RunToEnd(const std::string& commandLine, DWORD timeoutMs);

}  // namespace vd::bench
