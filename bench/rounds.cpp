#include "rounds.h"

#include <algorithm>
#include <cstdio>

#include "support/owners.h"

namespace vd::bench {

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Rounds::Add(double subjectValue, double baselineValue) {
    subject.push_back(subjectValue);
    baseline.push_back(baselineValue);
}

double Rounds::Report() const {
    std::vector<double> ratios;
    for (size_t i = 0; i < subject.size() && i < baseline.size(); ++i)
        if (baseline[i] > 0) ratios.push_back(subject[i] / baseline[i]);
    const double ratio = Median(ratios);
    printf("%s: subject %.2f %s baseline %.2f %s ratio %.2fx (%zu rounds)\n", name.c_str(), Median(subject),
           unit.c_str(), Median(baseline), unit.c_str(), ratio, ratios.size());
    fflush(stdout);
    return ratio;
}

bool RunToEnd(const std::string& commandLine, DWORD timeoutMs) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    Handle processHandle(process.hProcess), threadHandle(process.hThread);
    DWORD code = 1;
    return WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(process.hProcess, &code) && code == 0;
}

}  // namespace vd::bench
