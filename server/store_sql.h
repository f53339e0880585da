// The statements both stores share, written once with PostgreSQL's numbered
// parameters ($1); the SQLite store reads them as ?1, which SQLite numbers
// the same way. Where the two dialects differ, each store has its own text.
#pragma once

namespace rankd::sql {

// Version 1 of the schema, less the runs' key column, whose type differs.
// Times are milliseconds since 1970 (UTC) in BIGINT, the same in both.
constexpr const char* kNamesTable =
    "CREATE TABLE IF NOT EXISTS names ("
    " name TEXT PRIMARY KEY,"
    " token_hash TEXT NOT NULL,"
    " created_ms BIGINT NOT NULL)";

constexpr const char* kRunsColumns =
    " id TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL REFERENCES names(name),"
    " score BIGINT NOT NULL,"
    " stage BIGINT NOT NULL,"
    " script TEXT NOT NULL,"
    " script_hash TEXT NOT NULL,"
    " status TEXT NOT NULL,"
    " reason TEXT,"
    " frames BIGINT,"
    " submitted_ms BIGINT NOT NULL,"
    " verified_ms BIGINT,"
    " lease_owner TEXT,"
    " lease_until BIGINT NOT NULL DEFAULT 0,"
    " verifications INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE (name, script_hash))";

constexpr const char* kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS runs_queue ON runs (status, seq)",
    "CREATE INDEX IF NOT EXISTS runs_board ON runs (status, score DESC, stage DESC, verified_ms, id)",
};

constexpr const char* kNameToken = "SELECT token_hash FROM names WHERE name = $1";
constexpr const char* kRunOfScript = "SELECT id, status FROM runs WHERE name = $1 AND script_hash = $2";
constexpr const char* kQueuedCount = "SELECT COUNT(*) FROM runs WHERE status = 'queued'";
constexpr const char* kInsertRun =
    "INSERT INTO runs (id, name, score, stage, script, script_hash, status, submitted_ms)"
    " VALUES ($1, $2, $3, $4, $5, $6, 'queued', $7)";

constexpr const char* kGetRun =
    "SELECT id, name, score, stage, frames, status, reason, submitted_ms, verified_ms"
    " FROM runs WHERE id = $1";
constexpr const char* kGetScript = "SELECT script FROM runs WHERE id = $1";

// Each name's best verified run, in the board's order. The id settles the
// last ties so that every query orders alike.
#define RANKD_BEST_RUNS(EXTRA)                                                                      \
    "WITH best AS (SELECT id, name, score, stage, verified_ms, ROW_NUMBER() OVER ("                 \
    " PARTITION BY name ORDER BY score DESC, stage DESC, verified_ms ASC, id ASC) AS rn"            \
    " FROM runs WHERE status = 'verified'" EXTRA ")"

constexpr const char* kBoard = RANKD_BEST_RUNS("")
    " SELECT id, name, score, stage, verified_ms FROM best WHERE rn = 1"
    " ORDER BY score DESC, stage DESC, verified_ms ASC, id ASC LIMIT $1 OFFSET $2";
constexpr const char* kBoardTotal = "SELECT COUNT(DISTINCT name) FROM runs WHERE status = 'verified'";
// How many other names' best runs stand before a run ($1 name, $2 score,
// $3 stage, $4 verified_ms, $5 id): its place is one more.
constexpr const char* kRunsBefore = RANKD_BEST_RUNS(" AND name <> $1")
    " SELECT COUNT(*) FROM best WHERE rn = 1 AND (score > $2 OR (score = $2 AND (stage > $3"
    " OR (stage = $3 AND (verified_ms < $4 OR (verified_ms = $4 AND id < $5))))))";

#undef RANKD_BEST_RUNS

// The verdict counts only from the worker that holds the lease.
constexpr const char* kFinish =
    "UPDATE runs SET status = $3, reason = $4, frames = $5, verified_ms = $6, lease_owner = NULL,"
    " verifications = verifications + 1 WHERE id = $1 AND lease_owner = $2 AND status = 'queued'";
constexpr const char* kRelease =
    "UPDATE runs SET lease_owner = NULL, lease_until = 0"
    " WHERE id = $1 AND lease_owner = $2 AND status = 'queued'";

} // namespace rankd::sql
