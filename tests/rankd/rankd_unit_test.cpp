// Pieces of the ranking server on their own: names, the rate per address,
// and the verifier's limits (the child of the real program).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board_html.h"
#include "rankd_process.h"
#include "rate_limit.h"
#include "service.h"
#include "verifier.h"

namespace {

TEST(RankdNames, OnlyShortPrintableNamesAreTaken)
{
    std::string twentyKana, twentyOneKana;
    for (int i = 0; i < 20; ++i)
        twentyKana += "ク";
    twentyOneKana = twentyKana + "ク";
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"alice", true},
        {"Ann Lee", true},
        {std::string(20, 'x'), true},
        {twentyKana, true},
        {"😀 smile", true},
        {"", false},
        {"  ", false},
        {std::string(21, 'x'), false},
        {twentyOneKana, false},
        {"tab\there", false},
        {std::string("nul\0x", 5), false},
        {"del\x7f", false},
        {"c1\xc2\x85", false},
        {"line\xe2\x80\xa8sep", false},
        {"cut\xe3\x81", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rankd::NameProblem(c.name).empty(), c.ok) << '"' << c.name << "\": " << rankd::NameProblem(c.name);
}

TEST(RankdRate, EachAddressHasItsOwnBucketThatRefills)
{
    using Clock = rankd::RateLimit::Clock;
    rankd::RateLimit rate(30); // one run every two seconds once the bucket is empty
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(rate.SecondsToWait("10.0.0.1", t0), 0) << i;
    EXPECT_EQ(rate.SecondsToWait("10.0.0.1", t0), 2);
    EXPECT_EQ(rate.SecondsToWait("10.0.0.2", t0), 0);
    EXPECT_EQ(rate.SecondsToWait("10.0.0.1", t0 + std::chrono::milliseconds(1500)), 1);
    EXPECT_EQ(rate.SecondsToWait("10.0.0.1", t0 + std::chrono::milliseconds(2100)), 0);
    EXPECT_EQ(rate.SecondsToWait("10.0.0.1", t0 + std::chrono::milliseconds(2200)), 2);

    rankd::RateLimit none(0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(none.SecondsToWait("10.0.0.1", t0), 0);
}

TEST(RankdBoard, TextsAreEscaped)
{
    EXPECT_EQ(rankd::HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    rankd::BoardPage page;
    page.total = 1;
    page.entries.push_back({1, "0123456789abcdef", "<script>", 1900, 3, 0});
    const std::string html = rankd::BoardHtml(page, true, false);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("/play/?watch=0123456789abcdef"), std::string::npos);
    EXPECT_EQ(rankd::BoardHtml(page, false, false).find("watch"), std::string::npos);
    EXPECT_NE(rankd::BoardHtml(page, false, true).find("lang=\"ja\""), std::string::npos);
}

class RankdVerifier : public ::testing::Test {
protected:
    rankd::VerifierConfig Config()
    {
        rankd::VerifierConfig c;
        c.program = QZ_RANKD_PROGRAM;
        return c;
    }
};

// The server verifies without the pictures (the game then skips drawing):
// the same result as with them, where the game draws every frame.
TEST_F(RankdVerifier, ReplaysTheRecordedGameToItsGameOverWithOrWithoutPictures)
{
    for (const char* data : {"", QZ_DIST_DIR}) {
        rankd::VerifierConfig c = Config();
        c.dataDir = data;
        const rankd::ReplayResult r = rankd::RunVerifier(c, rankd_test::ReadFile(QZ_REPLAY_DIR "/game_script.txt"));
        ASSERT_TRUE(r.gameOver) << data << ": " << r.error;
        EXPECT_EQ(r.score, 1900) << data;
        EXPECT_EQ(r.stage, 3) << data;
        EXPECT_EQ(r.frames, 12852) << data;
        EXPECT_EQ(rankd::CompareClaim(1900, 3, r), "");
        EXPECT_EQ(rankd::CompareClaim(1900, 2, r), "stage 2 claimed, 3 replayed");
    }
}

// Keys held on the title for ever: no game, nothing but frames. The frame
// cap ends it, and so does the CPU limit when the cap is far.
TEST_F(RankdVerifier, ARecordingThatNeverEndsMeetsTheFrameCapOrTheCpuLimit)
{
    const std::string endless = "1 99999999 down\n";
    rankd::VerifierConfig capped = Config();
    capped.frameCap = 5000;
    rankd::ReplayResult r = rankd::RunVerifier(capped, endless);
    EXPECT_FALSE(r.gameOver);
    EXPECT_EQ(r.error, "no game over within 5000 frames");
    EXPECT_FALSE(r.serverFault);

    rankd::VerifierConfig slow = Config();
    slow.frameCap = 2000000000;
    slow.cpuSeconds = 1;
    r = rankd::RunVerifier(slow, endless);
    EXPECT_FALSE(r.gameOver);
    EXPECT_EQ(r.error, "the verifier ran out of CPU time");
    EXPECT_FALSE(r.serverFault);
}

// A child that outlives its wall-clock time (a busy machine) is killed; the
// run is the server's to try again, and nothing of the child stays open.
// This child reads nothing, so the recording is still being sent.
TEST_F(RankdVerifier, AVerifierOutOfTimeIsKilledAndLeavesNoDescriptorOpen)
{
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const std::string dir = rankd_test::MakeTempDir("rankd-slow");
    const std::string sleeper = dir + "/sleeper";
    std::ofstream(sleeper) << "#!/bin/sh\nexec sleep 30\n";
    std::filesystem::permissions(sleeper, std::filesystem::perms::owner_all);
    rankd::VerifierConfig c = Config();
    c.program = sleeper;
    c.wallSeconds = 1;
    const auto before = openDescriptors();
    const rankd::ReplayResult r = rankd::RunVerifier(c, "20 20 z\n" + std::string(4u << 20, '#'));
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_FALSE(r.gameOver);
    EXPECT_TRUE(r.serverFault) << r.error;
    EXPECT_EQ(r.error, "the verifier ran out of time");
    std::filesystem::remove_all(dir);
}

TEST_F(RankdVerifier, AVerifierThatCannotStartIsTheServersFault)
{
    rankd::VerifierConfig c = Config();
    c.program = "/nonexistent/quilzold-rankd";
    // Far more than a socket's buffer: the writes meet a closed end, which
    // must not end this process with SIGPIPE.
    const rankd::ReplayResult r = rankd::RunVerifier(c, "20 20 z\n" + std::string(900000, '#'));
    EXPECT_FALSE(r.gameOver);
    EXPECT_TRUE(r.serverFault) << r.error;
}

TEST_F(RankdVerifier, TheChildsFolderIsRemoved)
{
    const std::string tmp = rankd_test::MakeTempDir("rankd-tmp");
    setenv("TMPDIR", tmp.c_str(), 1);
    rankd::RunVerifier(Config(), "20 20 z\n40 40 z\n");
    unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::filesystem::remove_all(tmp);
}

} // namespace
