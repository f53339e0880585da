// The world ranking's service: what a submission must be, who owns a name,
// and the workers that verify queued runs. It knows nothing of HTTP.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store.h"
#include "verifier.h"

namespace rankd {

constexpr size_t kMaxNameChars = 20;
constexpr int64_t kMaxScore = 4294967295; // the game counts its score in 32 bits
constexpr int64_t kMaxStage = 1000000;

// Why a name cannot be used ("" when it can): empty, over 20 characters, or
// holding control characters. The text must be UTF-8 already.
std::string NameProblem(const std::string& name);

struct ServiceConfig {
    int workers = 1;
    int64_t queueMax = 10000;
    // A lease outlasts the longest verification, so a live worker never loses
    // its run; a killed worker's run is free again when it runs out.
    int64_t leaseMs = 180000;
    VerifierConfig verifier;
};

struct SubmitRequest {
    std::string name;
    int64_t score = 0, stage = 0;
    std::string script;
    std::optional<std::string> token;
};

struct SubmitReply {
    SubmitKind kind = SubmitKind::Stored;
    std::string id, status, token;
};

class RankService {
public:
    RankService(RunStore& store, ServiceConfig config);
    ~RankService();

    SubmitReply Submit(const SubmitRequest& request);
    std::optional<RunInfo> Get(const std::string& id) { return store_.Get(id); }
    std::optional<std::string> Script(const std::string& id) { return store_.Script(id); }
    BoardPage Ranking(int64_t limit, int64_t offset) { return store_.Ranking(limit, offset); }

    void StartWorkers();
    // No new claims; the verifications in progress are finished and recorded.
    void StopWorkers();

private:
    void WorkerLoop(int index);
    void VerifyOne(const std::string& worker, const ClaimedRun& run);

    RunStore& store_;
    ServiceConfig config_;
    std::string workerPrefix_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    uint64_t submitted_ = 0; // wakes a worker when it grows
};

} // namespace rankd
