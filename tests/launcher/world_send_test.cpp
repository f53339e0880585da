// Sending a kept replay to a real quilzold-rankd on this machine: verified
// with its place, rejected with the server's reason, the name taken by
// another player, a server that is down, silent or busy, and the page that
// sends nothing until the player sets a server.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "rankd_process.h"
#include "replays_page.h"
#include "test_files.h"
#include "world_send.h"

namespace {

const std::string kGame = rankd_test::ReadFile(QZ_GAME_SCRIPT);

// The recorded game of the replay test as the game keeps it: its header, then
// the recording (whose own comments follow the header's).
std::string Kept(int64_t score, int64_t stage, const std::string& keys = kGame)
{
    return "# quilzold replay\n# version 1.0\n# date 2026-12-17T09:35:12+09:00\n# score " + std::to_string(score) +
           "\n# stage " + std::to_string(stage) + "\n# frames 12852\n" + keys;
}

// Every report of one send, and a wait for the last.
class Reports {
public:
    SendReporter Reporter()
    {
        return [this](const SendReport& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            list_.push_back(r);
            changed_.notify_all();
        };
    }
    // The final report; a failure when none came within the bound (which only
    // ends a test that would hang).
    SendReport Final()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool done = changed_.wait_for(lock, std::chrono::seconds(180),
                                            [this] { return !list_.empty() && list_.back().Final(); });
        EXPECT_TRUE(done) << "no final report";
        return done ? list_.back() : SendReport{};
    }
    std::vector<SendState> States()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<SendState> states;
        for (const SendReport& r : list_)
            states.push_back(r.state);
        return states;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SendReport> list_;
};

class WorldSendTest : public ::testing::Test {
protected:
    TempDir dir;
    rankd_test::ServerProcess server;
    std::string db = dir.File("rankd.db");

    void StartServer(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--db", "sqlite:" + db};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(server.Start(QZ_RANKD_PROGRAM, args, dir.File("rankd.log")))
            << rankd_test::ReadFile(dir.File("rankd.log"));
    }

    SendJob Job(const std::string& name, int64_t score, int64_t stage, const std::string& script,
                const std::string& tokens = "tokens")
    {
        return JobAt(server.address(), name, score, stage, script, tokens);
    }

    // A job for the server at `address` (one that is down, silent or refuses).
    SendJob JobAt(const std::string& address, const std::string& name, int64_t score, int64_t stage,
                  const std::string& script, const std::string& tokens = "tokens")
    {
        SendJob job;
        std::string reason;
        EXPECT_TRUE(ParseServerAddress(address, &job.server, &reason)) << reason;
        job.name = name;
        job.score = score;
        job.stage = stage;
        job.script = script;
        job.tokensPath = dir.File(tokens);
        return job;
    }

    SendReport Send(SendJob job, std::vector<SendState>* states = nullptr, SendLimits limits = {})
    {
        Reports reports;
        WorldSender sender;
        EXPECT_TRUE(sender.Start(std::move(job), reports.Reporter(), limits));
        const SendReport last = reports.Final();
        if (states != nullptr)
            *states = reports.States();
        return last;
    }
};

TEST_F(WorldSendTest, VerifiedWithItsPlaceAndTheNamesTokenKept)
{
    StartServer();
    std::vector<SendState> states;
    SendReport r = Send(Job("mina", 1900, 3, Kept(1900, 3)), &states);
    ASSERT_EQ(r.state, SendState::Verified) << r.text;
    EXPECT_EQ(r.place, 1);
    EXPECT_FALSE(r.tokenNotKept);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), SendState::Sending);
    EXPECT_EQ(states[1], SendState::Queued);
    // The server replayed it to the same score and stage.
    EXPECT_EQ(rankd_test::SqliteQuery(db, "SELECT name, score, stage, status FROM runs"), "mina|1900|3|verified");

    const std::string tokens = dir.File("tokens");
    struct stat st {};
    ASSERT_EQ(stat(tokens.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string canonical = server.address();
    EXPECT_EQ(WorldTokenFind(tokens.c_str(), canonical, "mina").size(), 64u);

    // The name is the player's: a later game under it goes in with the kept token.
    r = Send(Job("mina", 1901, 3, Kept(1901, 3)));
    EXPECT_EQ(r.state, SendState::Rejected);
    EXPECT_EQ(r.text, "score 1901 claimed, 1900 replayed");
}

TEST_F(WorldSendTest, TamperedClaimsAndFilesAreRejectedWithTheServersReason)
{
    StartServer();
    std::string changed = kGame;
    changed.replace(changed.find("\n58 58 left z\n"), 14, "\n58 58 left\n");
    const struct {
        const char* what;
        int64_t score, stage;
        std::string script;
        const char* reason;
    } cases[] = {
        {"the header's score raised", 1901, 3, Kept(1901, 3), "score 1901 claimed, 1900 replayed"},
        {"the header's stage raised", 1900, 4, Kept(1900, 4), "stage 4 claimed, 3 replayed"},
        {"one key line changed", 1900, 3, Kept(1900, 3, changed), "score 1900 claimed, 620 replayed"},
    };
    for (const auto& c : cases) {
        const SendReport r = Send(Job("ken", c.score, c.stage, c.script));
        EXPECT_EQ(r.state, SendState::Rejected) << c.what << ": " << r.text;
        EXPECT_EQ(r.text, c.reason) << c.what;
    }
}

TEST_F(WorldSendTest, ANameOfAnotherPlayerIsRefused)
{
    StartServer({"--workers", "0"});
    SendReport r = Send(Job("erin", 1900, 3, Kept(1900, 3), "first_player"), nullptr,
                        SendLimits{std::chrono::seconds(5), std::chrono::seconds(15), std::chrono::milliseconds(100),
                                   std::chrono::milliseconds(200)});
    EXPECT_EQ(r.state, SendState::StillQueued) << "no verifier runs: the server verifies it later";
    EXPECT_FALSE(r.runId.empty());
    // Another player's folder has no token for the name.
    r = Send(Job("erin", 1900, 3, Kept(1900, 3), "second_player"));
    EXPECT_EQ(r.state, SendState::Failed);
    EXPECT_EQ(r.failure, SendFailure::NameTaken) << r.text;
    EXPECT_FALSE(std::filesystem::exists(dir.File("second_player")));
}

TEST_F(WorldSendTest, ABusyServerSaysWhenToTryAgain)
{
    StartServer({"--workers", "0", "--rate", "1"});
    const SendLimits quick{std::chrono::seconds(5), std::chrono::seconds(15), std::chrono::milliseconds(100),
                           std::chrono::milliseconds(100)};
    EXPECT_EQ(Send(Job("ann", 1900, 3, Kept(1900, 3)), nullptr, quick).state, SendState::StillQueued);
    const SendReport r = Send(Job("bob", 1900, 3, Kept(1900, 3)), nullptr, quick);
    EXPECT_EQ(r.state, SendState::Failed);
    EXPECT_EQ(r.failure, SendFailure::Busy) << r.text;
    EXPECT_GT(r.retryAfter, 0);
}

// A socket that takes connections (the kernel does) and never answers.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 8);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port nobody listens on: the connection is refused.
TEST_F(WorldSendTest, AServerThatIsDownIsAClearFailure)
{
    int port = 0;
    {
        SilentServer gone;
        port = gone.port();
    }
    const SendJob job = JobAt(rankd_test::LocalAddress(port), "ann", 0, 0, Kept(1900, 3));
    const SendReport r = Send(job);
    EXPECT_EQ(r.state, SendState::Failed);
    EXPECT_EQ(r.failure, SendFailure::CannotConnect) << r.text;
    EXPECT_EQ(r.text, "refused or unreachable");
    EXPECT_FALSE(std::filesystem::exists(dir.File("tokens")));
}

TEST_F(WorldSendTest, AServerThatNeverAnswersEndsInAFailureNotAWait)
{
    SilentServer silent;
    const SendJob job = JobAt(rankd_test::LocalAddress(silent.port()), "ann", 1900, 3, Kept(1900, 3));
    const SendReport r = Send(job, nullptr, SendLimits{std::chrono::seconds(5), std::chrono::seconds(1),
                                                       std::chrono::seconds(1), std::chrono::seconds(10)});
    EXPECT_EQ(r.state, SendState::Failed);
    EXPECT_EQ(r.failure, SendFailure::Timeout) << r.text;
}

TEST_F(WorldSendTest, ClosingCutsARequestInFlightShort)
{
    SilentServer silent;
    const SendJob job = JobAt(rankd_test::LocalAddress(silent.port()), "ann", 0, 0, Kept(1900, 3));
    Reports reports;
    WorldSender sender;
    // An answer awaited for an hour: only Cancel ends this test before its
    // time limit runs out.
    ASSERT_TRUE(sender.Start(job, reports.Reporter(),
                             SendLimits{std::chrono::seconds(5), std::chrono::hours(1), std::chrono::seconds(1),
                                        std::chrono::hours(1)}));
    ASSERT_TRUE(rankd_test::WaitFor([&] { return !reports.States().empty(); }));
    sender.Cancel();
    EXPECT_FALSE(sender.Busy());
    EXPECT_EQ(reports.States(), std::vector<SendState>{SendState::Sending}) << "nothing is reported after Cancel";
}

// https is spoken with the server's certificate checked against the system's
// authorities: a server whose certificate they do not vouch for gets nothing.
TEST_F(WorldSendTest, AnHttpsServerWithAnUntrustedCertificateGetsNothing)
{
    if (system("command -v openssl >/dev/null") != 0)
        GTEST_SKIP() << "openssl is not installed";
    ASSERT_EQ(system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir.File("key.pem") + " -out " +
                      dir.File("cert.pem") + " -days 2 -subj /CN=localhost 2>/dev/null")
                         .c_str()),
              0);
    int port = 0;
    {
        SilentServer free;
        port = free.port();
    }
    const pid_t tls = fork();
    ASSERT_GE(tls, 0);
    if (tls == 0) {
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        freopen("/dev/null", "w", stdout);
        freopen(dir.File("tls.log").c_str(), "w", stderr);
        execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", dir.File("cert.pem").c_str(),
               "-key", dir.File("key.pem").c_str(), "-www", "-quiet", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up once it takes connections.
    const bool up = rankd_test::WaitFor([&] {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        return ok;
    });
    const SendJob job = JobAt("https://localhost:" + std::to_string(port), "ann", 0, 0, Kept(1900, 3));
    const SendReport r = up ? Send(job) : SendReport{};
    kill(tls, SIGTERM);
    waitpid(tls, nullptr, 0);
    ASSERT_TRUE(up) << rankd_test::ReadFile(dir.File("tls.log"));
    EXPECT_EQ(r.state, SendState::Failed);
    EXPECT_EQ(r.failure, SendFailure::CannotConnect);
    EXPECT_EQ(r.text, "its certificate is not trusted");
}

// The page in this process: it sends nothing until a server is set, and tells
// the verdict in the player's language.
class ReplaysPageTest : public WorldSendTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(dir.File("replays"));
        TestWriteFile(dir.File("replays/2026-12-17_093512_1900_s3.txt"), Kept(1900, 3));
        TestWriteFile(dir.File("replays/2026-12-18_100000_5_s1.txt"), "damaged\n");
    }
};

TEST_F(ReplaysPageTest, SendsNothingUntilAServerIsSet)
{
    ScopedChdir cwd(dir.Path());
    {
        ReplaysPage page(UiLanguage::English);
        ASSERT_EQ(page.Entries().size(), 2u);
        EXPECT_EQ(page.Chosen(), &page.Entries()[0]);
        EXPECT_EQ(page.Entries()[0].header.score, 1900);
        EXPECT_EQ(std::string(page.ServerInput->value()), "");
        EXPECT_FALSE(page.SendButton->active());
        EXPECT_STREQ(page.SendHint->label(), "No server set: nothing is sent.");
        page.Send();
        EXPECT_FALSE(page.Sending());
        // An unreadable file can be neither watched nor sent.
        page.ServerInput->value("http://127.0.0.1:9");
        page.List->value(2);
        page.Refresh();
        EXPECT_FALSE(page.SendButton->active());
        EXPECT_FALSE(page.WatchButton->active());
        page.List->value(1);
        page.Refresh();
        EXPECT_TRUE(page.SendButton->active());
        EXPECT_STREQ(page.SendHint->label(), "");
        page.ServerInput->value("127.0.0.1:9");
        page.Send();
        EXPECT_FALSE(page.Sending());
        EXPECT_EQ(page.MessageText(), "The server address is not valid (it must begin with http://). For example "
                                      "http://example.org:8787");
        page.ServerInput->value("");
    }
    // Nothing changed: no file is made.
    EXPECT_FALSE(std::filesystem::exists(dir.File("world.ini")));
}

TEST_F(ReplaysPageTest, TellsTheVerdictInThePlayersLanguage)
{
    StartServer();
    ScopedChdir cwd(dir.Path());
    const std::string address = server.address();
    const struct {
        UiLanguage language;
        const char* name;
        const char* verified;
    } cases[] = {
        {UiLanguage::English, "mina", "Verified: place 1 in the world ranking."},
        // The same score verified later: the second place.
        {UiLanguage::Japanese, "ミナ", "検証されました。世界ランキング 2 位です。"},
    };
    for (const auto& c : cases) {
        ReplaysPage page(c.language);
        page.ServerInput->value(address.c_str());
        page.NameInput->value(c.name);
        page.Refresh();
        page.Send();
        EXPECT_TRUE(page.Sending());
        // The reports come through the window's loop.
        EXPECT_TRUE(rankd_test::WaitFor([&] {
            Fl::wait(0.05);
            return page.MessageText() == c.verified;
        }, std::chrono::seconds(180))) << page.MessageText();
        EXPECT_FALSE(page.Sending());
    }
    EXPECT_EQ(TestReadFile(dir.File("world.ini")), "server=" + address + "\nname=ミナ\n");
}

} // namespace
