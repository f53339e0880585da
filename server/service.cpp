// Submissions and verification workers.
#include "service.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "token.h"

namespace rankd {

// Returns the first problem found, in order: blank, then any control character, then too many code
// points; a name of only spaces and tabs counts as empty.
std::string NameProblem(const std::string& name)
{
    if (name.find_first_not_of(" \t") == std::string::npos)
        return "name is empty";
    size_t chars = 0;
    // chars counts code points, not bytes: each pass steps i by one sequence's length and adds one
    // to chars.
    for (size_t i = 0; i < name.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The lead byte alone gives the sequence length, and a sequence running past the end of
        // the text is refused.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > name.size())
            return "name is not UTF-8";
        uint32_t code = lead;
        if (length > 1) {
            // The lead keeps only its payload bits, then each following byte adds six more; for
            // "é" (C3 A9) the length is 2, 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            code = lead & (0x3F >> (length - 1));
            for (size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
        }
        // C0, DEL and C1 controls, and the line and paragraph separators.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029)
            return "name holds control characters";
        i += length;
    }
    // The length is checked last, so a long name that also holds a control character reports the
    // control character.
    if (chars > kMaxNameChars)
        return "name is longer than 20 characters";
    return std::string();
}

RankService::RankService(RunStore& store, ServiceConfig config) : store_(store), config_(std::move(config))
{
    // The last byte is never written, so host stays terminated even if gethostname cuts the name
    // short.
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    // Host, process id and a random part keep worker names apart across servers sharing one
    // database; each worker appends its index.
    workerPrefix_ = std::string(host) + ":" + std::to_string(getpid()) + ":" + RandomHex(4);
}

RankService::~RankService()
{
    StopWorkers();
}

SubmitReply RankService::Submit(const SubmitRequest& request)
{
    SubmitReply reply;
    // Only the token's hash is stored; the plain token goes back in the reply, a fresh random one
    // when the request brings none.
    reply.token = request.token ? *request.token : RandomHex(32);
    NewRun run;
    run.id = RandomHex(8);
    run.name = request.name;
    run.tokenHash = Sha256Hex(reply.token);
    run.score = request.score;
    run.stage = request.stage;
    run.script = request.script;
    run.scriptHash = Sha256Hex(request.script);
    const SubmitResult stored = store_.Submit(run, config_.queueMax);
    reply.kind = stored.kind;
    reply.id = stored.id;
    reply.status = stored.status;
    // Only a newly stored run wakes a worker; the count changes under wakeMutex_ so a worker about
    // to wait cannot miss it.
    if (stored.kind == SubmitKind::Stored) {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        ++submitted_;
        wake_.notify_one();
    }
    return reply;
}

void RankService::StartWorkers()
{
    for (int i = 0; i < config_.workers; ++i)
        workers_.emplace_back([this, i] { WorkerLoop(i); });
}

void RankService::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        // Set under the lock so a worker between checking its wait predicate and sleeping still
        // sees it; join then waits out any verification in progress.
        stopping_ = true;
        wake_.notify_all();
    }
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
}

void RankService::WorkerLoop(int index)
{
    const std::string worker = workerPrefix_ + ":" + std::to_string(index);
    uint64_t seen = 0;
    while (!stopping_) {
        std::optional<ClaimedRun> run;
        try {
            // A failed claim is logged and treated like an empty queue, so the worker waits
            // instead of retrying at once.
            run = store_.Claim(worker, config_.leaseMs);
        } catch (const std::exception& e) {
            fprintf(stderr, "quilzold-rankd: claiming a run: %s\n", e.what());
        }
        if (run) {
            VerifyOne(worker, *run);
            continue;
        }
        // Nothing queued here: wait for a submission to this server, or look
        // again after a while for runs submitted to others.
        std::unique_lock<std::mutex> lock(wakeMutex_);
        // Returns at once when submissions arrived while this worker was busy: with seen 0 and two
        // since, submitted_ is 2 and the predicate already holds.
        wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_ || submitted_ != seen; });
        seen = submitted_;
    }
}

void RankService::VerifyOne(const std::string& worker, const ClaimedRun& run)
{
    const ReplayResult replay = RunVerifier(config_.verifier, run.script);
    if (replay.serverFault) {
        // Not the recording's fault: give the run back for another try.
        fprintf(stderr, "quilzold-rankd: run %s: %s; returned to the queue\n", run.id.c_str(), replay.error.c_str());
        try {
            store_.Release(run.id, worker);
        } catch (const std::exception&) {
            // The lease runs out by itself.
        }
        // The pause keeps a failing verifier from being rerun in a tight loop.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return;
    }
    Verdict verdict;
    verdict.reason = CompareClaim(run.score, run.stage, replay);
    verdict.verified = verdict.reason.empty();
    if (replay.gameOver)
        verdict.frames = replay.frames;
    // At most five attempts, one second apart, and fewer once stopping_ is set.
    for (int attempt = 0;; ++attempt) {
        try {
            if (store_.Finish(run.id, worker, verdict))
                fprintf(stderr, "quilzold-rankd: run %s %s by %s%s%s\n", run.id.c_str(),
                        verdict.verified ? "verified" : "rejected", worker.c_str(), verdict.verified ? "" : ": ",
                        verdict.reason.c_str());
            else
                fprintf(stderr, "quilzold-rankd: run %s: lease lost, verdict dropped\n", run.id.c_str());
            return;
        } catch (const std::exception& e) {
            fprintf(stderr, "quilzold-rankd: recording run %s: %s\n", run.id.c_str(), e.what());
            if (attempt == 4 || stopping_)
                return; // the lease runs out and another worker verifies it again
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

} // namespace rankd
