// The ranking server's API, run for real: the server program on a free port,
// the same cases against an SQLite file and a throwaway PostgreSQL cluster.
// Recordings: the recorded game of the replay test (score 1900, stage 3) and
// a game in which the player only starts and lets go (score 0, stage 1).
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "rankd_process.h"

namespace {

using nlohmann::json;
using rankd_test::PgCluster;
using rankd_test::ServerProcess;
using rankd_test::WaitFor;

// Path of the server program, fixed at build time through the QZ_RANKD_PROGRAM macro; every server
// in these tests is started from it.
const std::string kProgram = QZ_RANKD_PROGRAM;
// Read once, during static initialisation and before any test runs; each test that replays the
// full game uses this text.
const std::string kGame = rankd_test::ReadFile(QZ_REPLAY_DIR "/game_script.txt");
// What the server's replay of kGame must report. The tests compare these with the figures the
// server returns, not with anything they compute themselves.
constexpr int64_t kGameScore = 1900, kGameStage = 3, kGameFrames = 12852;
// Logo skipped, game started, nothing more: the enemies end it.
const std::string kIdle = "20 20 z\n40 40 z\n";
// Number of frames the server's replay of kIdle must report; the first test checks it on the run
// submitted with kIdle.
constexpr int64_t kIdleFrames = 6515;

// Status 0 means no HTTP reply arrived at all. The raw body stays in text even when body could not
// be parsed as JSON, as with the HTML board.
struct Response {
    int status = 0;
    json body;
    std::string text;
    std::string retryAfter;
};

class Api {
public:
    // The client connects to the loopback address, where every ServerProcess listens. A request
    // that times out or cannot connect comes back through Take with status 0.
    explicit Api(int port) : client_("127.0.0.1", port)
    {
        client_.set_read_timeout(60, 0);
        client_.set_connection_timeout(10, 0);
    }
    // Sends the body unchanged, so the malformed-submission test can post text that is not valid
    // JSON.
    Response Post(const std::string& body)
    {
        return Take(client_.Post("/api/v1/runs", body, "application/json"));
    }
    // The token field is added only when a token is given, so an empty token means the request has
    // no token field at all.
    Response Submit(const std::string& name, int64_t score, int64_t stage, const std::string& script,
                    const std::string& token = "")
    {
        json j{{"name", name}, {"score", score}, {"stage", stage}, {"script", script}};
        if (!token.empty())
            j["token"] = token;
        return Post(j.dump());
    }
    Response Get(const std::string& path) { return Take(client_.Get(path)); }
    // The run once it is no longer queued.
    json Verdict(const std::string& id)
    {
        json run;
        WaitFor([&] {
            run = Get("/api/v1/runs/" + id).body;
            return run.value("status", "") != "queued";
        });
        return run;
    }

private:
    // Parsing without exceptions turns a body that is not JSON into a discarded value instead of
    // throwing. Retry-After is empty when the reply has no such header.
    Response Take(const httplib::Result& r)
    {
        Response out;
        if (!r)
            return out;
        out.status = r->status;
        out.text = r->body;
        out.body = json::parse(r->body, nullptr, false);
        out.retryAfter = r->get_header_value("Retry-After");
        return out;
    }
    httplib::Client client_;
};

// The store each parameterised case runs against. Every TEST_P below runs once per value.
enum class Backend { Sqlite, Postgres };

// Each case gets a fresh temporary folder and its own database, so cases never see each other's
// runs.
class RankdApiTest : public ::testing::TestWithParam<Backend> {
protected:
    // One PostgreSQL cluster object is shared by the whole suite. SetUp starts it on the first
    // PostgreSQL case, so SQLite cases never need PostgreSQL.
    static void SetUpTestSuite() { pg_ = new PgCluster; }
    static void TearDownTestSuite()
    {
        delete pg_;
        pg_ = nullptr;
    }

    void SetUp() override
    {
        // An empty string means mkdtemp failed; the case stops here, before any server is started.
        dir_ = rankd_test::MakeTempDir("rankd-test");
        ASSERT_FALSE(dir_.empty());
        // The SQLite database is a file inside the test folder, so TearDown's removal of the
        // folder discards it.
        if (GetParam() == Backend::Sqlite) {
            db_ = "sqlite:" + dir_ + "/rankd.db";
            return;
        }
        // A machine without a working PostgreSQL skips the PostgreSQL cases and reports the initdb
        // or pg_ctl output as the reason.
        if (!pg_->running()) {
            std::string error;
            if (!pg_->Start(&error))
                GTEST_SKIP() << error;
        }
        // databases_ is never reset, which gives rankd_1, rankd_2 and so on: a fresh, distinct
        // database in the shared cluster for every case.
        dbName_ = "rankd_" + std::to_string(++databases_);
        db_ = pg_->NewDatabase(dbName_);
    }
    void TearDown() override
    {
        // Every server the case started is killed before its folder, which holds the logs and the
        // SQLite file, is removed. Servers already stopped have no pid, and Kill returns at once
        // for them.
        for (auto& s : servers_)
            s->Kill();
        std::filesystem::remove_all(dir_);
    }

    // A server on this test's database; extra options after the defaults.
    ServerProcess& StartServer(std::vector<std::string> extra = {})
    {
        // The defaults are one worker and rate 0. The options in extra come later on the command
        // line; the tests rely on a later option replacing an earlier one, as with "--workers 0".
        std::vector<std::string> args = {"--db", db_, "--workers", "1", "--rate", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Servers are held through unique_ptr, so the reference returned below stays valid when
        // later calls make the vector grow.
        servers_.push_back(std::make_unique<ServerProcess>());
        ServerProcess& s = *servers_.back();
        // The log name comes from the count after the push: server1.log, server2.log, and so on.
        const bool up = s.Start(kProgram, args, dir_ + "/server" + std::to_string(servers_.size()) + ".log");
        // EXPECT rather than ASSERT, because this function returns a reference. A failed start
        // prints the server's log.
        EXPECT_TRUE(up) << rankd_test::ReadFile(s.log());
        return s;
    }

    // Counts rows straight in the store, bypassing the API, and returns the count as text, for
    // example "0". The where text is pasted into the SQL unchanged.
    std::string Count(const std::string& table, const std::string& where = "1 = 1")
    {
        const std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE " + where;
        return GetParam() == Backend::Sqlite ? rankd_test::SqliteQuery(dir_ + "/rankd.db", sql)
                                             : pg_->Query(dbName_, sql);
    }

    static PgCluster* pg_;
    static int databases_;
    std::string dir_, db_, dbName_;
    std::vector<std::unique_ptr<ServerProcess>> servers_;
};

PgCluster* RankdApiTest::pg_ = nullptr;
int RankdApiTest::databases_ = 0;

TEST_P(RankdApiTest, GenuineRunsAreVerifiedAndRankedWithTheReplayedFigures)
{
    // The default server has a single worker, so runs are verified one at a time in the order they
    // were submitted.
    Api api(StartServer().port());
    const Response alice = api.Submit("alice", kGameScore, kGameStage, kGame);
    ASSERT_EQ(alice.status, 202) << alice.text;
    EXPECT_EQ(alice.body["status"], "queued");
    // A first run under a new name gets a token back. This test reuses it below for the same
    // name's second run.
    EXPECT_EQ(alice.body["token"].get<std::string>().size(), 64u);
    const Response bob = api.Submit("bob", 0, 1, kIdle);
    ASSERT_EQ(bob.status, 202) << bob.text;
    const Response carol = api.Submit("カロル", 0, 1, kIdle);
    ASSERT_EQ(carol.status, 202) << carol.text;
    // alice's second, weaker run: the board keeps her best.
    const Response again = api.Submit("alice", 0, 1, kIdle, alice.body["token"]);
    ASSERT_EQ(again.status, 202) << again.text;

    const json a = api.Verdict(alice.body["id"]);
    EXPECT_EQ(a["status"], "verified") << a.dump();
    // frames, score and stage are the replayed figures, compared with the constants for kGame.
    EXPECT_EQ(a["frames"], kGameFrames);
    EXPECT_EQ(a["place"], 1);
    EXPECT_EQ(a["score"], kGameScore);
    EXPECT_EQ(a["stage"], kGameStage);
    const json b = api.Verdict(bob.body["id"]);
    EXPECT_EQ(b["status"], "verified") << b.dump();
    EXPECT_EQ(b["frames"], kIdleFrames);
    EXPECT_EQ(api.Verdict(carol.body["id"])["status"], "verified");
    EXPECT_EQ(api.Verdict(again.body["id"])["status"], "verified");

    const json board = api.Get("/api/v1/ranking").body;
    // The total is 3, not 4: the name with two runs counts once, and its weaker run does not
    // appear on the board.
    ASSERT_EQ(board["total"], 3) << board.dump();
    ASSERT_EQ(board["entries"].size(), 3u);
    // Equal results: the earlier verified first (one worker verifies in turn).
    const char* order[] = {"alice", "bob", "カロル"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board["entries"][i]["place"], i + 1);
        EXPECT_EQ(board["entries"][i]["name"], order[i]);
    }
    EXPECT_EQ(board["entries"][0]["id"], alice.body["id"]);
    // The place in a single run's reply matches that run's position on the board.
    EXPECT_EQ(api.Get("/api/v1/runs/" + b["id"].get<std::string>()).body["place"], 2);
    // offset 1 skips the first entry and limit 1 returns one entry, so this page holds only place
    // 2.
    const json page = api.Get("/api/v1/ranking?limit=1&offset=1").body;
    ASSERT_EQ(page["entries"].size(), 1u);
    EXPECT_EQ(page["entries"][0]["place"], 2);
    EXPECT_EQ(page["entries"][0]["name"], "bob");
    // The script endpoint returns the submitted script byte for byte.
    EXPECT_EQ(api.Get("/api/v1/runs/" + alice.body["id"].get<std::string>() + "/script").text, kGame);
}

TEST_P(RankdApiTest, ClaimsTheReplayDisagreesWithAreRejectedWithTheReason)
{
    // The 14 characters are the full length of "\n58 58 left z\n". If that line were missing, find
    // would return npos and replace would throw.
    std::string changed = kGame;
    changed.replace(changed.find("\n58 58 left z\n"), 14, "\n58 58 left\n");
    const struct {
        const char* what;
        std::string script;
        int64_t score, stage;
        const char* reason;
    } cases[] = {
        {"one point more", kGame, kGameScore + 1, kGameStage, "score 1901 claimed, 1900 replayed"},
        {"one point less", kGame, kGameScore - 1, kGameStage, "score 1899 claimed, 1900 replayed"},
        {"a stage more", kGame, kGameScore, kGameStage + 1, "stage 4 claimed, 3 replayed"},
        {"one key line changed", changed, kGameScore, kGameStage, "score 1900 claimed, 620 replayed"},
        {"an unreadable line", "20 20 z\n40 x left\n", 0, 1, "unreadable line 2"},
        {"no game started", "20 20 z\n", 0, 1, "no game over within the recording"},
    };
    Api api(StartServer().port());
    std::vector<std::string> ids;
    for (const auto& c : cases) {
        // Each case gets its own name (n0, n1, and so on), so no name is claimed twice and every
        // submission gets 202.
        const Response r = api.Submit(std::string("n") + std::to_string(ids.size()), c.score, c.stage, c.script);
        ASSERT_EQ(r.status, 202) << c.what << ": " << r.text;
        ids.push_back(r.body["id"]);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const json run = api.Verdict(ids[i]);
        EXPECT_EQ(run["status"], "rejected") << cases[i].what << ": " << run.dump();
        // rfind with position 0 checks that the reason starts with the expected text, allowing
        // anything to follow it.
        EXPECT_EQ(run.value("reason", "").rfind(cases[i].reason, 0), 0u) << cases[i].what << ": " << run.dump();
        // A rejected run has no place field.
        EXPECT_FALSE(run.contains("place")) << cases[i].what;
    }
    // No rejected run reaches the board.
    EXPECT_EQ(api.Get("/api/v1/ranking").body["total"], 0);
}

TEST_P(RankdApiTest, MalformedSubmissionsAreRefusedAndNothingIsStored)
{
    // Each case below changes or removes one field of this otherwise acceptable body, so its
    // refusal is due to that field alone.
    const json good{{"name", "dave"}, {"score", 0}, {"stage", 1}, {"script", kIdle}};
    const auto with = [&](const char* key, json value) {
        json j = good;
        j[key] = std::move(value);
        return j.dump();
    };
    const auto without = [&](const char* key) {
        json j = good;
        j.erase(key);
        return j.dump();
    };
    const struct {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"not JSON", "{\"name\": ", 400},
        {"not UTF-8", "{\"name\": \"\xff\xfe\", \"score\": 0, \"stage\": 1, \"script\": \"1 1 z\"}", 400},
        {"an array", "[1, 2]", 400},
        {"no name", without("name"), 400},
        {"a number for the name", with("name", 7), 400},
        {"an empty name", with("name", ""), 400},
        {"a name of spaces", with("name", "   "), 400},
        {"21 characters", with("name", std::string(21, 'a')), 400},
        {"21 characters of three bytes", with("name", [] {
             // 21 characters of three bytes each make 63 bytes. The name limit counts characters,
             // so this is refused while the 20-character name at the end is accepted.
             std::string s;
             for (int i = 0; i < 21; ++i)
                 s += "あ";
             return s;
         }()), 400},
        {"a line feed in the name", with("name", "a\nb"), 400},
        {"a C1 control in the name", with("name", "a\u0085b"), 400},
        {"no score", without("score"), 400},
        {"a string for the score", with("score", "5"), 400},
        {"a fraction", with("score", 1.5), 400},
        {"true for the score", with("score", true), 400},
        {"a negative score", with("score", -1), 400},
        {"a score over 32 bits", with("score", 4294967296ll), 400},
        {"no stage", without("stage"), 400},
        {"a negative stage", with("stage", -3), 400},
        {"no script", without("script"), 400},
        {"a number for the script", with("script", 12), 400},
        {"an empty script", with("script", ""), 400},
        {"a number for the token", with("token", 5), 400},
        {"a token that is not hex", with("token", "zz'; DROP TABLE runs; --"), 400},
        {"a body over 1 MiB", with("script", std::string((1u << 20) + 10, '#')), 413},
    };
    // Every case goes to one server. A refused body must not disturb the requests that follow it.
    Api api(StartServer().port());
    for (const auto& c : cases) {
        const Response r = api.Post(c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
        // Every refusal carries a JSON object with an error field, including the 413 for the
        // oversized body.
        EXPECT_TRUE(r.body.is_object() && r.body.contains("error")) << c.what << ": " << r.text;
    }
    // Neither table holds anything after all the refused bodies.
    EXPECT_EQ(Count("runs"), "0");
    EXPECT_EQ(Count("names"), "0");
    // 20 characters of three bytes are a name.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "あ";
    // 20 such characters, 60 bytes, are accepted, which shows the limit lies between 20 and 21
    // characters.
    EXPECT_EQ(api.Post(with("name", twenty)).status, 202);
}

TEST_P(RankdApiTest, ANameBelongsToTheTokenOfItsFirstRun)
{
    // With no workers, runs stay queued. This test checks only acceptance and token handling.
    Api api(StartServer({"--workers", "0"}).port());
    const Response first = api.Submit("erin", 0, 1, kIdle);
    ASSERT_EQ(first.status, 202) << first.text;
    const std::string token = first.body["token"];
    // A taken name without a token is a conflict.
    EXPECT_EQ(api.Submit("erin", 1900, 3, kGame).status, 409);
    // A token of the right form that is not the name's token is also a conflict.
    EXPECT_EQ(api.Submit("erin", 1900, 3, kGame, std::string(64, 'a')).status, 409);
    // The name's own token is accepted, and the reply echoes the same token back.
    const Response second = api.Submit("erin", 1900, 3, kGame, token);
    EXPECT_EQ(second.status, 202) << second.text;
    EXPECT_EQ(second.body["token"], token);
    // The same script again under the same name: the first run's id.
    const Response repeat = api.Submit("erin", 0, 1, kIdle, token);
    EXPECT_EQ(repeat.status, 200) << repeat.text;
    EXPECT_EQ(repeat.body["id"], first.body["id"]);
    // Under another name it is another run; a token the client chose is kept.
    const Response other = api.Submit("frank", 0, 1, kIdle, token);
    EXPECT_EQ(other.status, 202);
    EXPECT_NE(other.body["id"], first.body["id"]);
    // Three rows: the first run, the second run and the other name's run. The repeat added
    // nothing.
    EXPECT_EQ(Count("runs"), "3");
    // Only the hash is stored.
    EXPECT_EQ(Count("names", "token_hash = '" + token + "'"), "0");
}

TEST_P(RankdApiTest, UnknownRunsAndBadQueriesAreAnsweredInJson)
{
    // No workers are needed; nothing in this test is verified.
    Api api(StartServer({"--workers", "0"}).port());
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"/api/v1/runs/0123456789abcdef", 404},
        {"/api/v1/runs/0123456789abcdef/script", 404},
        {"/api/v1/runs/..%2f..%2fetc%2fpasswd", 404},
        {"/api/v1/nothing", 404},
        {"/api/v1/ranking?limit=0", 400},
        {"/api/v1/ranking?limit=101", 400},
        {"/api/v1/ranking?limit=ten", 400},
        {"/api/v1/ranking?offset=-1", 400},
        {"/play/index.html", 404}, // no page is served without --web
    };
    // Unknown paths and bad queries alike must get a JSON body with an error field.
    for (const auto& c : cases) {
        const Response r = api.Get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path << ": " << r.text;
        EXPECT_TRUE(r.body.contains("error")) << c.path << ": " << r.text;
    }
    // limit=100 is accepted while 101 is refused above, so 100 is the largest page size.
    const json empty = api.Get("/api/v1/ranking?limit=100").body;
    EXPECT_EQ(empty["total"], 0);
    EXPECT_TRUE(empty["entries"].empty());
}

TEST_P(RankdApiTest, TheBoardShowsNamesEscaped)
{
    Api api(StartServer().port());
    // The name holds each of the five characters that HTML escaping replaces.
    const std::string name = "<b>&\"'x";
    const Response r = api.Submit(name, 0, 1, kIdle);
    ASSERT_EQ(r.status, 202) << r.text;
    ASSERT_EQ(api.Verdict(r.body["id"])["status"], "verified");
    // The root path serves the board as HTML. Its JSON parse fails, so the raw text is used.
    const std::string html = api.Get("/").text;
    // Each special character appears as its entity, in order: < > & " '.
    EXPECT_NE(html.find("<td>&lt;b&gt;&amp;&quot;&#39;x</td>"), std::string::npos) << html;
    // The name never appears unescaped anywhere in the page.
    EXPECT_EQ(html.find(name), std::string::npos);
    // The JSON API returns the name exactly as it was submitted.
    EXPECT_EQ(api.Get("/api/v1/ranking").body["entries"][0]["name"], name);
}

TEST_P(RankdApiTest, AnAddressOverTheRateOrAFullQueueIsToldToWait)
{
    {
        Api api(StartServer({"--rate", "3", "--workers", "0"}).port());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(api.Submit("g" + std::to_string(i), 0, 1, kIdle).status, 202);
        const Response over = api.Submit("g3", 0, 1, kIdle);
        EXPECT_EQ(over.status, 429) << over.text;
        // std::atoi returns 0 for a missing header, so this also fails when Retry-After is absent.
        EXPECT_GE(std::atoi(over.retryAfter.c_str()), 1);
    }
    {
        // A second server on the same database, still holding the first server's three queued
        // runs. With a queue limit of 3, its very first submission finds the queue full.
        Api api(StartServer({"--queue", "3", "--workers", "0"}).port());
        const Response full = api.Submit("g4", 0, 1, kIdle);
        EXPECT_EQ(full.status, 503) << full.text;
        EXPECT_FALSE(full.retryAfter.empty());
    }
    // Neither refused submission was stored.
    EXPECT_EQ(Count("runs"), "3");
}

// Every run acknowledged before a SIGKILL is there after the restart and is
// verified; the killed server's leases run out and its runs go back to the queue.
TEST_P(RankdApiTest, ASigkillLosesNoAcknowledgedRun)
{
    // Two workers and a lease of 4, so that runs a killed server had claimed can be claimed again
    // later.
    ServerProcess& first = StartServer({"--workers", "2", "--lease", "4"});
    const int port = first.port();
    std::mutex mutex;
    std::vector<std::string> acked;
    // A shared counter hands out the indexes 0 to 199, each to exactly one of the eight threads.
    std::atomic<int> next{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            Api api(port);
            // Each thread takes the next free index until all 200 are handed out.
            for (int i; (i = next++) < 200;) {
                const Response r = api.Submit("k" + std::to_string(i), 0, 1, kIdle);
                // Only runs acknowledged with 202 are recorded. Requests made after the kill fail
                // with status 0 and are not recorded.
                if (r.status == 202) {
                    std::lock_guard<std::mutex> lock(mutex);
                    acked.push_back(r.body["id"]);
                }
            }
        });
    // The kill comes once at least 60 runs are acknowledged, while the threads are still
    // submitting.
    WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return acked.size() >= 60;
    });
    // SIGKILL gives the server no chance to finish, so any run it had claimed is left with a
    // lease.
    first.Kill();
    for (std::thread& t : clients)
        t.join();
    ASSERT_GE(acked.size(), 60u);
    // If all 200 runs were acknowledged, the kill came after the last submission and the test
    // proves nothing.
    ASSERT_LT(acked.size(), 200u) << "the server was killed after every submission";

    // The restarted server uses the same database and options.
    Api api(StartServer({"--workers", "2", "--lease", "4"}).port());
    // Runs stored but not acknowledged (killed before the reply) are verified too.
    EXPECT_TRUE(WaitFor([&] { return Count("runs", "status = 'queued'") == "0"; }));
    for (const std::string& id : acked) {
        const Response run = api.Get("/api/v1/runs/" + id);
        EXPECT_EQ(run.body.value("status", ""), "verified") << id << ": " << run.text;
    }
    // Every row is verified, and each was verified exactly once, despite the kill and the
    // re-queued leases.
    EXPECT_EQ(Count("runs", "status = 'verified' AND verifications = 1"), Count("runs"));
}

TEST_P(RankdApiTest, SigtermFinishesAndExitsWithZero)
{
    // One run is still waiting when the stop signal arrives.
    ServerProcess& server = StartServer();
    Api api(server.port());
    ASSERT_EQ(api.Submit("hana", 1900, 3, kGame).status, 202);
    // Stop returns the exit code only when the process exits on its own within the limit.
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_NE(rankd_test::ReadFile(server.log()).find("quilzold-rankd: stopped"), std::string::npos);
}

// The server says where it listens before its HTTP thread is listening; a
// SIGTERM that comes at once must still stop it.
TEST_P(RankdApiTest, SigtermTheMomentItListensStopsIt)
{
    // Twenty rounds make it likely that at least one SIGTERM arrives in the gap between the server
    // writing its port and its HTTP thread listening.
    for (int round = 0; round < 20; ++round) {
        ServerProcess& server = StartServer();
        // If the server ignores SIGTERM for 20 seconds, Stop kills it and returns -1, which fails
        // the round and prints its log.
        ASSERT_EQ(server.Stop(std::chrono::seconds(20)), 0) << "round " << round << ":\n"
                                                           << rankd_test::ReadFile(server.log());
    }
}

// The name generator gives the cases readable suffixes, Sqlite and Postgres, instead of indexes.
INSTANTIATE_TEST_SUITE_P(Stores, RankdApiTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

// Two servers on one PostgreSQL share its queue: 200 runs, each verified by
// exactly one worker of one server.
TEST(RankdPostgres, TwoServersVerifyEveryRunExactlyOnce)
{
    // A cluster of its own, because this plain TEST has no access to the suite's shared cluster.
    PgCluster pg;
    std::string error;
    if (!pg.Start(&error))
        GTEST_SKIP() << error;
    const std::string dir = rankd_test::MakeTempDir("rankd-two");
    const std::string db = pg.NewDatabase("rankd_two");
    ServerProcess a, b;
    // Both servers point at one database, so they share one queue.
    ASSERT_TRUE(a.Start(kProgram, {"--db", db, "--workers", "2", "--rate", "0"}, dir + "/a.log"));
    ASSERT_TRUE(b.Start(kProgram, {"--db", db, "--workers", "2", "--rate", "0"}, dir + "/b.log"));
    // Each run writes only its own slot, so the threads need no lock.
    std::vector<std::string> ids(200);
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&, c] {
            Api apiA(a.port()), apiB(b.port());
            // Thread c takes the indexes c, c+4, c+8 and so on. Odd indexes go to server a and
            // even ones to server b, so threads 1 and 3 feed a while threads 0 and 2 feed b.
            for (int i = c; i < 200; i += 4) {
                const Response r = (i % 2 ? apiA : apiB).Submit("p" + std::to_string(i), 0, 1, kIdle);
                if (r.status == 202)
                    ids[i] = r.body["id"];
            }
        });
    for (std::thread& t : clients)
        t.join();
    // An empty id means that submission was not acknowledged with 202.
    for (const std::string& id : ids)
        ASSERT_FALSE(id.empty());
    ASSERT_TRUE(WaitFor([&] { return pg.Query("rankd_two", "SELECT COUNT(*) FROM runs WHERE status = 'queued'") == "0"; }));
    // The database shows each of the 200 runs verified once. The logs below show which server
    // verified each one.
    EXPECT_EQ(pg.Query("rankd_two", "SELECT COUNT(*) FROM runs WHERE status = 'verified' AND verifications = 1"), "200");
    // The logs are read only after both servers have stopped, so each log is complete.
    EXPECT_EQ(a.Stop(), 0);
    EXPECT_EQ(b.Stop(), 0);

    // Each run's verification, as the two servers logged it.
    std::map<std::string, int> verifiedBy[2];
    const std::string logs[2] = {rankd_test::ReadFile(dir + "/a.log"), rankd_test::ReadFile(dir + "/b.log")};
    // Counts every occurrence of "run <id> verified" in each log. Each new search starts one
    // character past the last match.
    for (int s = 0; s < 2; ++s)
        for (const std::string& id : ids)
            for (size_t at = 0; (at = logs[s].find("run " + id + " verified", at)) != std::string::npos; ++at)
                ++verifiedBy[s][id];
    int byA = 0, byB = 0;
    for (const std::string& id : ids) {
        // Across both logs, each run is verified once: never by both servers and never twice by
        // one.
        EXPECT_EQ(verifiedBy[0][id] + verifiedBy[1][id], 1) << id;
        byA += verifiedBy[0][id];
        byB += verifiedBy[1][id];
    }
    // Both servers did some of the work, which shows they drew from one shared queue rather than
    // each verifying only its own submissions.
    EXPECT_GT(byA, 0);
    EXPECT_GT(byB, 0);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// The browser build at /play/: the files listed at start, by exact name.
TEST(RankdWeb, ThePageIsServedFromTheFilesListedAtStart)
{
    namespace fs = std::filesystem;
    // The page folder has a nested file. A file with secret content lies outside the folder, next
    // to it.
    const std::string dir = rankd_test::MakeTempDir("rankd-web");
    fs::create_directories(dir + "/page/sub");
    std::ofstream(dir + "/page/index.html") << "<p>the page</p>";
    std::ofstream(dir + "/page/sub/game.js") << "game();";
    std::ofstream(dir + "/secret.txt") << "secret";
    ServerProcess server;
    // --web makes the server serve the page folder under /play/.
    ASSERT_TRUE(server.Start(kProgram, {"--db", "sqlite:" + dir + "/rankd.db", "--workers", "1", "--web", dir + "/page"},
                             dir + "/server.log"));
    // This file is created after the server has started. It must not be served, because only files
    // present at start are listed.
    std::ofstream(dir + "/page/later.html") << "made after the start";
    httplib::Client client("127.0.0.1", server.port());
    const struct {
        const char* path;
        int status;
        const char* body;
        const char* type;
    } cases[] = {
        {"/play/", 200, "<p>the page</p>", "text/html; charset=utf-8"},
        {"/play/?watch=0123456789abcdef", 200, "<p>the page</p>", "text/html; charset=utf-8"},
        {"/play/sub/game.js", 200, "game();", "text/javascript; charset=utf-8"},
        {"/play/../secret.txt", 404, nullptr, nullptr},
        {"/play/%2e%2e/secret.txt", 404, nullptr, nullptr},
        {"/play/sub/../../secret.txt", 404, nullptr, nullptr},
        {"/play/later.html", 404, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto r = client.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path << ": " << r->body;
        if (c.body != nullptr) {
            EXPECT_EQ(r->body, c.body) << c.path;
            EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
        }
        // No reply, whatever its status, may contain the content of the file outside the page
        // folder.
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << c.path;
    }
    // With the page served, the board links each run to it.
    Api api(server.port());
    const Response run = api.Submit("ivy", 0, 1, kIdle);
    ASSERT_EQ(run.status, 202);
    ASSERT_EQ(api.Verdict(run.body["id"])["status"], "verified");
    // Only when a page is served does the board link each run to /play/?watch= followed by the
    // run's id.
    EXPECT_NE(api.Get("/").text.find("/play/?watch=" + run.body["id"].get<std::string>()), std::string::npos);
    server.Stop();
    fs::remove_all(dir);
}

} // namespace

namespace {

// Raw bytes on a socket: what a client that does not speak HTTP sends.
std::string RawExchange(int port, const std::string& bytes)
{
    // If connect fails, the reply stays empty and the socket is still closed.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // MSG_NOSIGNAL keeps a send to a server that has already closed the connection from
        // raising SIGPIPE in the test process.
        send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Closing the writing side tells the server the input has ended, for example in the middle
        // of a body promised by Content-Length.
        shutdown(s, SHUT_WR);
        timeval tv{10, 0};
        // The 10-second receive timeout bounds the wait when the server neither answers nor closes
        // the connection.
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buffer[4096];
        // Reads until the server closes the connection, an error occurs or the timeout passes.
        for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, static_cast<size_t>(n));
    }
    close(s);
    return reply;
}

TEST(RankdHostile, GarbageAndOversizedRequestsLeaveTheServerAnswering)
{
    const std::string dir = rankd_test::MakeTempDir("rankd-hostile");
    ServerProcess server;
    ASSERT_TRUE(server.Start(kProgram, {"--db", "sqlite:" + dir + "/rankd.db", "--workers", "1", "--rate", "0"},
                             dir + "/server.log"));
    // Each request is sent on a fresh connection. None may get a 200 reply, and the server must
    // still accept a normal submission afterwards.
    const std::string requests[] = {
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", // a TLS hello
        "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(64 * 1024, 'a') + "\r\n\r\n",
        "GET /" + std::string(64 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n{}",
        "POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"name\":",
        "POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\nabc",
        std::string("GET /api/v1/ranking?limit=\xff\x00 HTTP/1.1\r\n\r\n", 39),
    };
    for (const std::string& r : requests) {
        const std::string reply = RawExchange(server.port(), r);
        // Only the first 60 bytes of the offending request are printed, which keeps the 64 KiB
        // cases readable.
        EXPECT_EQ(reply.find("HTTP/1.1 200"), std::string::npos) << r.substr(0, 60);
    }
    Api api(server.port());
    const Response run = api.Submit("jun", 0, 1, kIdle);
    EXPECT_EQ(run.status, 202) << run.text;
    EXPECT_EQ(api.Verdict(run.body["id"])["status"], "verified");
    // The hostile requests must not have affected a clean shutdown either.
    EXPECT_EQ(server.Stop(), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
