// The runs in PostgreSQL: several servers, on one machine or many, share the
// database and its queue. A worker's claim skips rows another worker holds
// locked, and leases are timed by the database's clock, so machines with
// different clocks still agree when a lease has run out.
#include <pqxx/pqxx>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "store.h"
#include "store_sql.h"

namespace rankd {
namespace {

// Wall-clock milliseconds for the stored times of names, submissions and verdicts; lease times
// come from the database clock instead.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// clock_timestamp() moves on within a transaction, unlike now(), so each use reads the database's
// current time, in milliseconds.
#define RANKD_DB_NOW "(EXTRACT(EPOCH FROM clock_timestamp()) * 1000)::BIGINT"

struct Statement {
    const char* name;
    const char* text;
};

// Prepared by name on every new connection, and exec_prepared refers to these names; name_insert
// leaves an existing name to its first token, run_insert returns no row when that name and script
// hash already exist, and claim takes the lowest seq among queued runs whose lease_until has
// passed, skipping rows other transactions hold locked.
const Statement kStatements[] = {
    {"name_token", sql::kNameToken},
    {"name_insert", "INSERT INTO names (name, token_hash, created_ms) VALUES ($1, $2, $3) ON CONFLICT (name) DO NOTHING"},
    {"run_of_script", sql::kRunOfScript},
    {"queued_count", sql::kQueuedCount},
    {"run_insert", "INSERT INTO runs (id, name, score, stage, script, script_hash, status, submitted_ms)"
                   " VALUES ($1, $2, $3, $4, $5, $6, 'queued', $7) ON CONFLICT (name, script_hash) DO NOTHING"
                   " RETURNING id"},
    {"get_run", sql::kGetRun},
    {"get_script", sql::kGetScript},
    {"board", sql::kBoard},
    {"board_total", sql::kBoardTotal},
    {"runs_before", sql::kRunsBefore},
    {"claim", "UPDATE runs SET lease_owner = $1, lease_until = " RANKD_DB_NOW " + $2 WHERE seq = ("
              "SELECT seq FROM runs WHERE status = 'queued' AND lease_until < " RANKD_DB_NOW
              " ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING id, script, score, stage"},
    {"finish", sql::kFinish},
    {"release", sql::kRelease},
};

#undef RANKD_DB_NOW

class PostgresStore : public RunStore {
public:
    // The schema is brought up to date on a pooled connection, which then goes back to the pool
    // for later calls.
    explicit PostgresStore(std::string url) : url_(std::move(url))
    {
        Lease c(*this);
        Migrate(*c);
    }
    ~PostgresStore() override
    {
        for (pqxx::connection* c : idle_)
            delete c;
    }

    // Every step shares one transaction; the early returns leave it uncommitted, so it rolls back
    // and a refused submission adds no name row.
    SubmitResult Submit(const NewRun& run, int64_t queueMax) override
    {
        Lease c(*this);
        pqxx::work w(*c);
        SubmitResult result;
        w.exec_prepared("name_insert", run.name, run.tokenHash, NowMs());
        const pqxx::result owner = w.exec_prepared("name_token", run.name);
        // The name's stored token hash decides: a name first taken by another token keeps that
        // token, whatever name_insert tried.
        if (owner.empty() || owner[0][0].as<std::string>() != run.tokenHash) {
            result.kind = SubmitKind::NameTaken;
            return result;
        }
        // Fills result as a Duplicate with the earlier run's id and current status; used before
        // the insert and again after a lost race.
        const auto existing = [&] {
            const pqxx::result r = w.exec_prepared("run_of_script", run.name, run.scriptHash);
            if (r.empty())
                return false;
            result.kind = SubmitKind::Duplicate;
            result.id = r[0][0].as<std::string>();
            result.status = r[0][1].as<std::string>();
            return true;
        };
        if (existing())
            return result;
        // Counted in the same transaction: with queueMax 10000 and 10000 runs queued, the run is
        // refused.
        if (w.exec_prepared("queued_count")[0][0].as<int64_t>() >= queueMax) {
            result.kind = SubmitKind::QueueFull;
            return result;
        }
        const pqxx::result inserted = w.exec_prepared("run_insert", run.id, run.name, run.score, run.stage, run.script,
                                                      run.scriptHash, NowMs());
        // Another server stored the same script under the same name meanwhile.
        if (inserted.empty()) {
            // The conflicting row is looked up to answer with its id; the commit still keeps a
            // name inserted by this call.
            if (!existing())
                throw StoreError("a run vanished while it was stored");
            w.commit();
            return result;
        }
        w.commit();
        result.id = run.id;
        result.status = "queued";
        return result;
    }

    std::optional<RunInfo> Get(const std::string& id) override
    {
        Lease c(*this);
        pqxx::read_transaction w(*c);
        const pqxx::result r = w.exec_prepared("get_run", id);
        if (r.empty())
            return std::nullopt;
        const pqxx::row row = r[0];
        RunInfo info;
        info.id = row[0].as<std::string>();
        info.name = row[1].as<std::string>();
        info.score = row[2].as<int64_t>();
        info.stage = row[3].as<int64_t>();
        if (!row[4].is_null())
            info.frames = row[4].as<int64_t>();
        info.status = row[5].as<std::string>();
        info.reason = row[6].is_null() ? std::string() : row[6].as<std::string>();
        info.submittedMs = row[7].as<int64_t>();
        if (!row[8].is_null())
            info.verifiedMs = row[8].as<int64_t>();
        // The place is the count runs_before returns plus one, so a count of 4 gives place 5.
        if (info.status == "verified") {
            const pqxx::result before =
                w.exec_prepared("runs_before", info.name, info.score, info.stage, *info.verifiedMs, info.id);
            info.place = before[0][0].as<int64_t>() + 1;
        }
        return info;
    }

    std::optional<std::string> Script(const std::string& id) override
    {
        Lease c(*this);
        pqxx::read_transaction w(*c);
        const pqxx::result r = w.exec_prepared("get_script", id);
        if (r.empty())
            return std::nullopt;
        return r[0][0].as<std::string>();
    }

    BoardPage Ranking(int64_t limit, int64_t offset) override
    {
        Lease c(*this);
        // One snapshot for the count and the page.
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> w(*c);
        BoardPage page;
        page.total = w.exec_prepared("board_total")[0][0].as<int64_t>();
        const pqxx::result r = w.exec_prepared("board", limit, offset);
        // Places follow from the offset: offset 20 numbers the page's rows 21, 22 and on.
        int64_t place = offset + 1;
        for (const pqxx::row row : r)
            page.entries.push_back(BoardEntry{place++, row[0].as<std::string>(), row[1].as<std::string>(),
                                              row[2].as<int64_t>(), row[3].as<int64_t>(), row[4].as<int64_t>()});
        return page;
    }

    std::optional<ClaimedRun> Claim(const std::string& worker, int64_t leaseMs) override
    {
        Lease c(*this);
        pqxx::work w(*c);
        const pqxx::result r = w.exec_prepared("claim", worker, leaseMs);
        // Committed at once so the lease is visible to other servers; the row lock ends here, and
        // lease_until alone keeps the run out of other claims.
        w.commit();
        if (r.empty())
            return std::nullopt;
        return ClaimedRun{r[0][0].as<std::string>(), r[0][1].as<std::string>(), r[0][2].as<int64_t>(),
                          r[0][3].as<int64_t>()};
    }

    bool Finish(const std::string& id, const std::string& worker, const Verdict& v) override
    {
        Lease c(*this);
        pqxx::work w(*c);
        // frames and reason travel as text or SQL NULL: a verified run has no reason, and a run
        // without a game over has no frames.
        const std::string frames = v.frames ? std::to_string(*v.frames) : std::string();
        const pqxx::result r =
            w.exec_prepared("finish", id, worker, v.verified ? "verified" : "rejected",
                            v.verified ? nullptr : v.reason.c_str(), v.frames ? frames.c_str() : nullptr, NowMs());
        w.commit();
        // true only when the finish statement changed exactly one row.
        return r.affected_rows() == 1;
    }

    void Release(const std::string& id, const std::string& worker) override
    {
        Lease c(*this);
        pqxx::work w(*c);
        w.exec_prepared("release", id, worker);
        w.commit();
    }

private:
    // A connection of the pool for one call. One that broke is dropped, and
    // the next call opens a new one.
    class Lease {
    public:
        explicit Lease(PostgresStore& s) : s_(s)
        {
            {
                // Only the pool list is locked; a new connection is opened outside the lock, so a
                // slow connect does not hold up other calls.
                std::lock_guard<std::mutex> lock(s_.mutex_);
                if (!s_.idle_.empty()) {
                    c_ = s_.idle_.back();
                    s_.idle_.pop_back();
                }
            }
            if (c_ == nullptr)
                c_ = s_.Connect();
        }
        ~Lease()
        {
            if (!c_->is_open()) {
                delete c_;
                return;
            }
            std::lock_guard<std::mutex> lock(s_.mutex_);
            s_.idle_.push_back(c_);
        }
        pqxx::connection& operator*() { return *c_; }

    private:
        PostgresStore& s_;
        pqxx::connection* c_ = nullptr;
    };

    pqxx::connection* Connect()
    {
        // The unique_ptr frees the connection if preparing a statement throws; release hands
        // ownership to the Lease, and from it to idle_.
        auto c = std::make_unique<pqxx::connection>(url_);
        for (const Statement& s : kStatements)
            c->prepare(s.name, s.text);
        return c.release();
    }

    static void Migrate(pqxx::connection& c)
    {
        pqxx::work w(c);
        // Servers starting together upgrade one after the other.
        w.exec("SELECT pg_advisory_xact_lock(727001)");
        w.exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        const pqxx::result r = w.exec("SELECT value FROM meta WHERE key = 'schema'");
        // No schema row reads as version 0, which creates every table.
        const int64_t version = r.empty() ? 0 : std::stoll(r[0][0].as<std::string>());
        // Throwing here leaves the transaction uncommitted, so nothing is changed.
        if (version > kSchemaVersion)
            throw StoreError("the database holds schema " + std::to_string(version) + ", newer than this server's " +
                             std::to_string(kSchemaVersion));
        if (version < 1) {
            w.exec(sql::kNamesTable);
            // seq numbers runs in insertion order, which claim uses to take the oldest first.
            w.exec(std::string("CREATE TABLE IF NOT EXISTS runs (seq BIGSERIAL PRIMARY KEY,") + sql::kRunsColumns);
            for (const char* index : sql::kIndexes)
                w.exec(index);
            // An upsert, so the version row is written whether or not it existed.
            w.exec("INSERT INTO meta (key, value) VALUES ('schema', '1')"
                   " ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value");
        }
        // The commit also releases the transaction-level advisory lock for the next server.
        w.commit();
    }

    std::string url_;
    std::mutex mutex_;
    // Connections not in use; mutex_ guards only this list, and the destructor deletes what it
    // holds.
    std::vector<pqxx::connection*> idle_;
};

} // namespace

std::unique_ptr<RunStore> OpenPostgresStore(const std::string& url)
{
    // Failures from libpqxx while connecting or migrating become StoreError with a prefix; a
    // StoreError from Migrate passes through as it is.
    try {
        return std::make_unique<PostgresStore>(url);
    } catch (const pqxx::failure& e) {
        throw StoreError(std::string("postgresql: ") + e.what());
    }
}

} // namespace rankd
