// The runs in one SQLite file: the default, nothing to set up. WAL lets the
// board be read while a run is stored; each commit reaches the disk (FULL
// synchronisation) before a submission is answered.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "store.h"
#include "store_sql.h"

namespace rankd {
namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The shared statements number their parameters $1, $2, ...; SQLite reads
// ?1, ?2, ... the same way.
std::string Dialect(const char* text)
{
    std::string s = text;
    // Replaces every '$' in the text, not only those before a parameter number, so "WHERE name =
    // $1" becomes "WHERE name = ?1"; a statement must carry no other '$'.
    for (char& c : s)
        if (c == '$')
            c = '?';
    return s;
}

// One SQLite handle with its prepared statements, opened with NOMUTEX, so it must be used by one
// thread at a time; the pool's Lease hands each connection to a single caller.
class Connection {
public:
    explicit Connection(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 usually returns a handle even on failure, which carries the message
            // and must still be closed; a null handle means SQLite could not allocate one.
            const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("sqlite:" + path + ": " + message);
        }
        // Waits up to ten seconds for another process's lock before a statement fails with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db_, 10000);
        // WAL is stored in the file, while synchronous and foreign_keys hold per connection, so
        // each new connection of the pool sets all three; foreign_keys is what makes runs.name
        // REFERENCES names enforced.
        Exec("PRAGMA journal_mode = WAL");
        Exec("PRAGMA synchronous = FULL");
        Exec("PRAGMA foreign_keys = ON");
    }
    ~Connection()
    {
        // Statements are finalised first because sqlite3_close will not close a handle with
        // unfinalised statements.
        for (auto& entry : statements_)
            sqlite3_finalize(entry.second);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(const std::string& sqlText)
    {
        char* error = nullptr;
        // The error text is allocated by SQLite, so it is copied before sqlite3_free.
        if (sqlite3_exec(db_, sqlText.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("sqlite: " + message);
        }
    }

    // A prepared statement, made once per connection and reset for each use.
    sqlite3_stmt* Prepare(const char* key)
    {
        // Statements are found by the address of their text, not its contents, so the key must
        // stay valid for the connection's life, as string literals and the sql:: constants do.
        // Reuse resets the statement and drops its old bindings.
        for (auto& entry : statements_)
            if (entry.first == key) {
                sqlite3_reset(entry.second);
                sqlite3_clear_bindings(entry.second);
                return entry.second;
            }
        sqlite3_stmt* stmt = nullptr;
        const std::string text = Dialect(key);
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
        statements_.emplace_back(key, stmt);
        return stmt;
    }

    sqlite3* db() { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

// One statement's run: bind, step, read.
class Query {
public:
    // Borrows the connection's cached statement for this text; the destructor resets it so it
    // keeps no read snapshot or lock once the query ends.
    Query(Connection& c, const char* sqlText) : c_(c), stmt_(c.Prepare(sqlText)) {}
    ~Query() { sqlite3_reset(stmt_); }
    Query& Bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the bound string need not outlive the
        // call.
        Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Query& Bind(int i, int64_t v)
    {
        Check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    Query& BindNull(int i)
    {
        Check(sqlite3_bind_null(stmt_, i));
        return *this;
    }
    // True while there is a row.
    bool Step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Any other code, such as BUSY after the timeout or a constraint failure, becomes a
        // StoreError, which unwinds an open Transaction into a rollback.
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(c_.db()));
    }
    int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
    bool IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string Text(int col)
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        // Copies by byte count, so zero bytes inside survive; a NULL column, such as a verified
        // run's reason, yields an empty string.
        return p != nullptr ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    // Rows changed by this connection's latest INSERT, UPDATE or DELETE, so it must be read right
    // after Step.
    int Changes() { return sqlite3_changes(c_.db()); }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(c_.db()));
    }
    Connection& c_;
    sqlite3_stmt* stmt_;
};

// BEGIN IMMEDIATE takes the write lock at once, so two submissions never
// both read a name as free; rolled back unless committed.
class Transaction {
public:
    // A read transaction gives several queries one snapshot.
    Transaction(Connection& c, bool write) : c_(c) { c_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    ~Transaction()
    {
        // An uncommitted transaction, including one whose COMMIT threw, is rolled back here;
        // errors are ignored because a destructor must not throw.
        if (!done_)
            sqlite3_exec(c_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit()
    {
        c_.Exec("COMMIT");
        // Set only after COMMIT succeeds, so a failed COMMIT still rolls back in the destructor.
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

class SqliteStore : public RunStore {
public:
    explicit SqliteStore(std::string path) : path_(std::move(path))
    {
        // The connection returns to the pool after migration, so the first call reuses it.
        Lease c(*this);
        Migrate(*c);
    }
    ~SqliteStore() override
    {
        // Only idle connections are freed, so every Lease must have ended before the store is
        // destroyed.
        for (Connection* c : idle_)
            delete c;
    }

    // Group commit: a submission waits while the one before it commits, and
    // then everything that arrived meanwhile is stored in one transaction, so
    // fifty submissions at once cost a few disk flushes, not fifty in a row.
    SubmitResult Submit(const NewRun& run, int64_t queueMax) override
    {
        // mine lives on this thread's stack; the leader writes its result through the pointer in
        // pending_, and this thread cannot leave the loop before done is set.
        Pending mine{&run, queueMax, {}, nullptr, false};
        std::unique_lock<std::mutex> lock(batchMutex_);
        pending_.push_back(&mine);
        while (!mine.done) {
            // Another batch is committing; the loop re-checks after each wake, so spurious wakes
            // and batches that did not include this one just wait again.
            if (committing_) {
                batchDone_.wait(lock);
                continue;
            }
            // This thread leads and takes every pending submission, its own included. Example: A
            // commits alone while B, C and D queue; when A ends, whichever wakes first commits all
            // three and the other two find done set.
            committing_ = true;
            std::vector<Pending*> batch;
            batch.swap(pending_);
            // Unlocked during the commit so new submissions can queue for the next batch.
            lock.unlock();
            CommitBatch(batch);
            lock.lock();
            for (Pending* p : batch)
                p->done = true;
            committing_ = false;
            batchDone_.notify_all();
        }
        // A failure reaches the submitting thread as an exception_ptr set by the leader.
        if (mine.error)
            std::rethrow_exception(mine.error);
        return mine.result;
    }

    std::optional<RunInfo> Get(const std::string& id) override
    {
        Lease c(*this);
        // One snapshot for the run and its place, so a verdict committed between the two queries
        // cannot make them disagree.
        Transaction t(*c, false);
        Query q(*c, sql::kGetRun);
        if (!q.Bind(1, id).Step())
            return std::nullopt;
        RunInfo r;
        r.id = q.Text(0);
        r.name = q.Text(1);
        r.score = q.Int(2);
        r.stage = q.Int(3);
        if (!q.IsNull(4))
            r.frames = q.Int(4);
        r.status = q.Text(5);
        r.reason = q.Text(6);
        r.submittedMs = q.Int(7);
        if (!q.IsNull(8))
            r.verifiedMs = q.Int(8);
        // kFinish sets verified_ms in the same update that sets status to verified, so the
        // dereference below reads a value.
        if (r.status == "verified") {
            Query before(*c, sql::kRunsBefore);
            before.Bind(1, r.name).Bind(2, r.score).Bind(3, r.stage).Bind(4, *r.verifiedMs).Bind(5, r.id);
            // Counts other names' best runs ranked ahead: two ahead gives place 3.
            r.place = (before.Step() ? before.Int(0) : 0) + 1;
        }
        return r;
    }

    std::optional<std::string> Script(const std::string& id) override
    {
        Lease c(*this);
        Query q(*c, sql::kGetScript);
        if (!q.Bind(1, id).Step())
            return std::nullopt;
        return q.Text(0);
    }

    BoardPage Ranking(int64_t limit, int64_t offset) override
    {
        Lease c(*this);
        // One snapshot for the count and the page.
        Transaction t(*c, false);
        BoardPage page;
        {
            Query q(*c, sql::kBoardTotal);
            page.total = q.Step() ? q.Int(0) : 0;
        }
        Query q(*c, sql::kBoard);
        q.Bind(1, limit).Bind(2, offset);
        // Places count on from the offset: offset 20 gives the first row place 21; kBoard breaks
        // every tie by id, so no two rows share a place.
        for (int64_t place = offset + 1; q.Step(); ++place)
            page.entries.push_back(BoardEntry{place, q.Text(0), q.Text(1), q.Int(2), q.Int(3), q.Int(4)});
        return page;
    }

    std::optional<ClaimedRun> Claim(const std::string& worker, int64_t leaseMs) override
    {
        Lease c(*this);
        // Writers in this process wait in turn on writeMutex_, not in SQLite's busy timeout; each
        // writer takes its Lease first and then the mutex.
        std::lock_guard<std::mutex> write(writeMutex_);
        Transaction t(*c, true);
        // A queued run is free once lease_until has passed; new runs hold 0, and Release resets to
        // 0. Example: now 1000 and leaseMs 30000 give lease_until 31000, so no claim before then
        // takes the run again.
        const int64_t now = NowMs();
        Query q(*c, "UPDATE runs SET lease_owner = $1, lease_until = $2 WHERE seq = (SELECT seq FROM runs"
                    " WHERE status = 'queued' AND lease_until < $3 ORDER BY seq LIMIT 1)"
                    " RETURNING id, script, score, stage");
        q.Bind(1, worker).Bind(2, now + leaseMs).Bind(3, now);
        std::optional<ClaimedRun> run;
        if (q.Step())
            run = ClaimedRun{q.Text(0), q.Text(1), q.Int(2), q.Int(3)};
        // Steps the statement to its end so the UPDATE has finished before COMMIT.
        while (q.Step()) {
        }
        t.Commit();
        return run;
    }

    bool Finish(const std::string& id, const std::string& worker, const Verdict& v) override
    {
        Lease c(*this);
        std::lock_guard<std::mutex> write(writeMutex_);
        // A single autocommitted UPDATE; a worker whose lease passed to another, or a run already
        // decided, changes no row and gets false.
        Query q(*c, sql::kFinish);
        q.Bind(1, id).Bind(2, worker).Bind(3, std::string(v.verified ? "verified" : "rejected"));
        if (v.verified)
            q.BindNull(4);
        else
            q.Bind(4, v.reason);
        if (v.frames)
            q.Bind(5, *v.frames);
        else
            q.BindNull(5);
        q.Bind(6, NowMs());
        q.Step();
        return q.Changes() == 1;
    }

    void Release(const std::string& id, const std::string& worker) override
    {
        Lease c(*this);
        std::lock_guard<std::mutex> write(writeMutex_);
        // lease_until 0 is below any now, so the next Claim can take the run at once; nothing
        // changes if another worker holds it.
        Query q(*c, sql::kRelease);
        q.Bind(1, id).Bind(2, worker).Step();
    }

private:
    // One submission awaiting its batch; batchMutex_ guards done, and the leader writes result or
    // error before setting done.
    struct Pending {
        const NewRun* run;
        int64_t queueMax;
        SubmitResult result;
        std::exception_ptr error;
        bool done;
    };

    // One transaction for the batch; each submission in a savepoint of its
    // own, so one that fails leaves the others stored.
    void CommitBatch(const std::vector<Pending*>& batch)
    {
        try {
            Lease c(*this);
            std::lock_guard<std::mutex> write(writeMutex_);
            Transaction t(*c, true);
            for (Pending* p : batch) {
                (*c).Exec("SAVEPOINT one");
                try {
                    p->result = SubmitOne(*c, *p->run, p->queueMax);
                } catch (...) {
                    p->error = std::current_exception();
                    (*c).Exec("ROLLBACK TO one");
                }
                (*c).Exec("RELEASE one");
            }
            t.Commit();
        } catch (...) {
            // A failed BEGIN, savepoint or COMMIT rolls back the whole batch, so every submission
            // without its own error gets this one, even if its result was filled.
            for (Pending* p : batch)
                if (!p->error)
                    p->error = std::current_exception();
        }
    }

    static SubmitResult SubmitOne(Connection& c, const NewRun& run, int64_t queueMax)
    {
        SubmitResult result;
        {
            // The name is checked first, so a wrong token gets NameTaken and never another name's
            // run ids; an unknown name is claimed for this token's hash within the savepoint.
            Query q(c, sql::kNameToken);
            if (q.Bind(1, run.name).Step()) {
                if (q.Text(0) != run.tokenHash) {
                    result.kind = SubmitKind::NameTaken;
                    return result;
                }
            } else {
                Query insert(c, "INSERT INTO names (name, token_hash, created_ms) VALUES ($1, $2, $3)");
                insert.Bind(1, run.name).Bind(2, run.tokenHash).Bind(3, NowMs()).Step();
            }
        }
        {
            Query q(c, sql::kRunOfScript);
            // The same script sent twice under one name returns the stored run's id and status and
            // adds nothing.
            if (q.Bind(1, run.name).Bind(2, run.scriptHash).Step()) {
                result.kind = SubmitKind::Duplicate;
                result.id = q.Text(0);
                result.status = q.Text(1);
                return result;
            }
        }
        {
            Query q(c, sql::kQueuedCount);
            // Counts queued runs of all names: with queueMax 100 and 100 queued, the next
            // submission gets QueueFull.
            if (q.Step() && q.Int(0) >= queueMax) {
                result.kind = SubmitKind::QueueFull;
                return result;
            }
        }
        Query insert(c, sql::kInsertRun);
        insert.Bind(1, run.id).Bind(2, run.name).Bind(3, run.score).Bind(4, run.stage);
        insert.Bind(5, run.script).Bind(6, run.scriptHash).Bind(7, NowMs()).Step();
        result.id = run.id;
        result.status = "queued";
        return result;
    }

    // A connection of the pool for one call; SQLite connections are not
    // shared between threads at once.
    class Lease {
    public:
        // The pool mutex guards only idle_; a new connection is opened outside it so a slow open
        // stalls no other lease. The pool grows to the most leases held at once and is freed only
        // with the store.
        explicit Lease(SqliteStore& s) : s_(s)
        {
            {
                std::lock_guard<std::mutex> lock(s_.mutex_);
                if (!s_.idle_.empty()) {
                    c_ = s_.idle_.back();
                    s_.idle_.pop_back();
                }
            }
            if (c_ == nullptr)
                c_ = new Connection(s_.path_);
        }
        ~Lease()
        {
            std::lock_guard<std::mutex> lock(s_.mutex_);
            s_.idle_.push_back(c_);
        }
        Connection& operator*() { return *c_; }

    private:
        SqliteStore& s_;
        Connection* c_ = nullptr;
    };

    static void Migrate(Connection& c)
    {
        // One write transaction, so a half-made schema never commits.
        Transaction t(c, true);
        c.Exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        int64_t version = 0;
        {
            Query q(c, "SELECT value FROM meta WHERE key = 'schema'");
            if (q.Step())
                version = std::stoll(q.Text(0));
        }
        if (version > kSchemaVersion)
            throw StoreError("the database holds schema " + std::to_string(version) + ", newer than this server's " +
                             std::to_string(kSchemaVersion));
        // No meta row reads as version 0, a new file; IF NOT EXISTS leaves tables already present
        // in place.
        if (version < 1) {
            c.Exec(sql::kNamesTable);
            // AUTOINCREMENT never reuses a seq, so claims follow submission order; the indexes
            // name seq, so they come after the table.
            c.Exec(std::string("CREATE TABLE IF NOT EXISTS runs (seq INTEGER PRIMARY KEY AUTOINCREMENT,") +
                   sql::kRunsColumns);
            for (const char* index : sql::kIndexes)
                c.Exec(index);
            c.Exec("INSERT OR REPLACE INTO meta (key, value) VALUES ('schema', '1')");
        }
        t.Commit();
    }

    std::string path_;
    // Guards idle_.
    std::mutex mutex_;
    std::vector<Connection*> idle_;
    // One write transaction at a time in this process: SQLite would make the
    // others sleep and retry, which costs far more than waiting in turn.
    std::mutex writeMutex_;
    // Guards pending_, committing_ and each Pending's done; batchDone_ wakes the waiters when a
    // batch ends.
    std::mutex batchMutex_;
    std::condition_variable batchDone_;
    std::vector<Pending*> pending_;
    bool committing_ = false;
};

} // namespace

std::unique_ptr<RunStore> OpenSqliteStore(const std::string& path)
{
    // The constructor opens a connection and migrates, so a bad path or a newer schema throws
    // here.
    return std::make_unique<SqliteStore>(path);
}

} // namespace rankd
