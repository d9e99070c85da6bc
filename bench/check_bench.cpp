// The check path alone, inside one process: update checks of the given
// definition files as the engine's ping thread runs them (definition read,
// update-information object, connection probe, POST, answer, log lines),
// against as many bare WinINet POSTs to the same server, in alternating
// rounds; once with one probe serving the checks of a round, as the engine
// runs, and once with a probe before every check.
#include "check_bench.h"

#include <cstdio>

#include "bare_posts.h"
#include "netmonitor/connection_monitor.h"
#include "rounds.h"
#include "update_queue.h"

namespace vd::bench {

namespace {

bool TimeChecks(const std::vector<std::string>& definitions, DWORD reuseMs, double* ms) {
    ReuseConnectedAnswer(reuseMs);  // also forgets the last answer: each round probes at least once
    const double start = Now();
    Config config;
    config.autoCheck = true;
    UpdateQueue queue(config);
    for (const std::string& definition : definitions)
        if (queue.AddItem(definition.c_str()) < 0) return false;
    for (size_t i = 0; i < definitions.size(); ++i) {
        char name[1024];
        const DWORD result = queue.ProcessNext(SYNCHRONOUS, name, sizeof(name));
        if (result != UPDATE_FOUND && result != NO_UPDATE) {
            fprintf(stderr, "check of %s: result %lu\n", name, static_cast<unsigned long>(result));
            return false;
        }
    }
    *ms = (Now() - start) * 1000;
    return true;
}

bool TimePosts(unsigned port, size_t count, double* ms) {
    const double start = Now();
    for (size_t i = 0; i < count; ++i)
        if (!BarePost(port)) return false;
    *ms = (Now() - start) * 1000;
    return true;
}

}  // namespace

int RunCheckBench(int rounds, unsigned port, const std::vector<std::string>& definitions) {
    ComApartment apartment;
    const std::string count = std::to_string(definitions.size());
    Rounds shared{"update checks (" + count + "), one probe", "ms", {}, {}};
    Rounds each{"update checks (" + count + "), probe per check", "ms", {}, {}};
    double sharedMs = 0, eachMs = 0, postsMs = 0;
    if (!TimeChecks(definitions, kConnectedAnswerReuseMs, &sharedMs) || !TimePosts(port, definitions.size(), &postsMs))
        return 1;
    for (int i = 0; i < rounds; ++i) {
        const bool checksFirst = i % 2 == 0;
        if (checksFirst && !TimeChecks(definitions, kConnectedAnswerReuseMs, &sharedMs)) return 1;
        if (!TimePosts(port, definitions.size(), &postsMs)) return 1;
        if (!TimeChecks(definitions, 0, &eachMs)) return 1;
        if (!checksFirst && !TimeChecks(definitions, kConnectedAnswerReuseMs, &sharedMs)) return 1;
        shared.Add(sharedMs, postsMs);
        each.Add(eachMs, postsMs);
    }
    shared.Report();
    each.Report();
    return 0;
}

}  // namespace vd::bench
