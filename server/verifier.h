// Verifying a recording where its failure ends only itself: a child process
// of this program (started as "--verify-child") with limits on CPU time,
// memory, file sizes and open files, in a folder of its own that is removed
// afterwards, killed when it outlives its wall-clock time.
#pragma once

#include <cstdint>
#include <string>

#include "replay_check.h"

namespace rankd {

struct VerifierConfig {
    std::string program;     // this program, run again as the child
    std::string dataDir;     // image/, sound/, music/ for the game's loading; empty: none
    uint32_t frameCap = 2000000;
    int cpuSeconds = 60;     // the child's CPU limit
    int wallSeconds = 120;   // then it is killed
    uint64_t memoryBytes = 1ull << 30;
    size_t maxScriptBytes = 1u << 20;
};

// The replay's outcome; error also holds what went wrong with the child
// ("the verifier ran out of CPU time", "the verifier crashed (signal 11)").
ReplayResult RunVerifier(const VerifierConfig& config, const std::string& script);

// What is wrong with a claim, or "" when the replay agrees with it.
std::string CompareClaim(int64_t score, int64_t stage, const ReplayResult& replay);

} // namespace rankd
