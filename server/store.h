// Where the world ranking keeps its names and runs: one interface, with an
// SQLite file (the default, nothing to set up) and a PostgreSQL database
// (several servers share it and its queue) beside it. Every statement is
// prepared; no text from a request is ever part of SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rankd {

// A storage failure (connection lost, disk full): the request that met it
// answers 500 and the server goes on.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct NewRun {
    std::string id; // made by the service, unique
    std::string name;
    std::string tokenHash;
    int64_t score = 0;
    int64_t stage = 0;
    std::string script;
    std::string scriptHash;
};

enum class SubmitKind {
    Stored,    // a new run, queued
    Duplicate, // the same script under the same name: the first run's id
    NameTaken, // the name belongs to another token
    QueueFull, // too many runs wait for verification
};

struct SubmitResult {
    SubmitKind kind = SubmitKind::Stored;
    std::string id;
    std::string status; // of the run answered (a duplicate may be verified by now)
};

struct RunInfo {
    std::string id, name;
    int64_t score = 0, stage = 0;
    std::optional<int64_t> frames;
    std::string status; // "queued", "verified" or "rejected"
    std::string reason;
    int64_t submittedMs = 0;
    std::optional<int64_t> verifiedMs;
    std::optional<int64_t> place; // verified runs only
};

struct BoardEntry {
    int64_t place = 0;
    std::string id, name;
    int64_t score = 0, stage = 0;
    int64_t verifiedMs = 0;
};

struct BoardPage {
    int64_t total = 0; // names with a verified run
    std::vector<BoardEntry> entries;
};

// A run a worker holds a lease on.
struct ClaimedRun {
    std::string id;
    std::string script;
    int64_t score = 0, stage = 0;
};

struct Verdict {
    bool verified = false;
    std::string reason; // when rejected
    std::optional<int64_t> frames;
};

class RunStore {
public:
    virtual ~RunStore() = default;
    // Stores a run durably (committed before this returns) unless its name
    // belongs to another token, the same script is there under that name, or
    // more than queueMax runs wait. A name seen for the first time takes the
    // token hash given.
    virtual SubmitResult Submit(const NewRun& run, int64_t queueMax) = 0;
    virtual std::optional<RunInfo> Get(const std::string& id) = 0;
    virtual std::optional<std::string> Script(const std::string& id) = 0;
    // Each name's best verified run: score, then stage descending, then the
    // earlier verified first.
    virtual BoardPage Ranking(int64_t limit, int64_t offset) = 0;
    // The oldest queued run whose lease is free or has run out, leased to
    // worker for leaseMs; none when nothing waits.
    virtual std::optional<ClaimedRun> Claim(const std::string& worker, int64_t leaseMs) = 0;
    // Records the verdict if worker still holds the lease; false when it was
    // lost (the run went back to the queue and someone else has it).
    virtual bool Finish(const std::string& id, const std::string& worker, const Verdict& verdict) = 0;
    // Gives a leased run back to the queue at once (a worker that stops).
    virtual void Release(const std::string& id, const std::string& worker) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Creates or
// upgrades the schema. Throws StoreError with a message for the operator.
std::unique_ptr<RunStore> OpenStore(const std::string& url);

std::unique_ptr<RunStore> OpenSqliteStore(const std::string& path);
std::unique_ptr<RunStore> OpenPostgresStore(const std::string& url);

// The schema's version; a database of a newer one is refused.
constexpr int kSchemaVersion = 1;

} // namespace rankd
