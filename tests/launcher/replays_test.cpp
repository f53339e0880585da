// The kept replays' headers and their list, world.ini, the server address as
// typed, and the tokens' file: its mode and its replacement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "replay_list.h"
#include "test_files.h"
#include "world_settings.h"

namespace {

// Builds a well-formed kept-replay header in the game's field order; the frames line is fixed, so
// only date, score and stage vary between cases.
std::string Header(const std::string& date, const std::string& score, const std::string& stage)
{
    return "# quilzold replay\n# version 1.0\n# date " + date + "\n# score " + score + "\n# stage " + stage +
           "\n# frames 12852\n";
}

// Two recorded input lines with no leading '#': the body after a header and, on its own, a file
// that has no header.
const std::string kKeys = "12 12 z\n14 14 z\n";

TEST(ReplayHeader, ReadsTheHeaderOrSaysWhyNot)
{
    // Each case gives the input text, whether parsing should succeed, the expected score and stage
    // when it does, and the exact reason string when it does not; score and stage are not checked
    // for failing cases.
    const struct {
        const char* what;
        std::string text;
        bool ok;
        int64_t score, stage;
        const char* reason;
    } cases[] = {
        {"the game's header", Header("2026-12-17T09:35:12+09:00", "1900", "3") + kKeys, true, 1900, 3, ""},
        {"unknown keys and other comments", "# quilzold replay\n# note the same\n# note the same\n# date 2026-12-17T09:35:12Z\n"
                                            "# weather fine\n# score 0\n# stage 1\n#\n" + kKeys, true, 0, 1, ""},
        {"Windows line ends", "# quilzold replay\r\n# date 2026-12-17T09:35:12Z\r\n# score 7\r\n# stage 2\r\n", true, 7, 2, ""},
        {"no magic line", "# date 2026-12-17T09:35:12Z\n# score 7\n# stage 2\n" + kKeys, false, 0, 0, "not a kept replay"},
        {"a bare recording", kKeys, false, 0, 0, "not a kept replay"},
        {"empty", "", false, 0, 0, "not a kept replay"},
        {"no score", "# quilzold replay\n# date 2026-12-17T09:35:12Z\n# stage 2\n", false, 0, 0, "no score"},
        {"no stage", "# quilzold replay\n# date 2026-12-17T09:35:12Z\n# score 2\n", false, 0, 0, "no stage"},
        {"no date", "# quilzold replay\n# score 2\n# stage 2\n", false, 0, 0, "no date"},
        {"negative score", Header("2026-12-17T09:35:12Z", "-5", "3"), false, 0, 0, "bad score"},
        {"score with letters", Header("2026-12-17T09:35:12Z", "19x0", "3"), false, 0, 0, "bad score"},
        {"score too long", Header("2026-12-17T09:35:12Z", "1234567890123456789", "3"), false, 0, 0, "bad score"},
        {"stage 0", Header("2026-12-17T09:35:12Z", "5", "0"), false, 0, 0, "bad stage"},
        {"empty stage", Header("2026-12-17T09:35:12Z", "5", ""), false, 0, 0, "bad stage"},
        {"a date that is none", Header("2026-02-30T09:35:12Z", "5", "1"), false, 0, 0, "bad date"},
        {"a date without offset", Header("2026-12-17T09:35:12", "5", "1"), false, 0, 0, "bad date"},
        {"score given twice", "# quilzold replay\n# date 2026-12-17T09:35:12Z\n# score 1\n# score 9\n# stage 1\n", false,
         0, 0, "\"score\" given twice"},
        {"header after the keys is not a header", "# quilzold replay\n" + kKeys + "# date 2026-12-17T09:35:12Z\n"
                                                  "# score 1\n# stage 1\n", false, 0, 0, "no date"},
        {"cut off in the last line", "# quilzold replay\n# date 2026-12-17T09:35:12Z\n# score 1\n# stage 3", false, 0, 0,
         "no stage"},
    };
    // Among the cases: repeated unknown keys are accepted, but a repeated score is refused with
    // the key named in quotes. A "# " line after the first key line no longer counts as header. A
    // last line that lacks its newline is not read, so "no stage" is reported. A 19-digit score is
    // refused as a bad score.
    for (const auto& c : cases) {
        ReplayHeader header;
        std::string reason;
        // The parser's reason is streamed with the result check, so an unexpected outcome also
        // shows why the parser refused.
        EXPECT_EQ(ParseReplayHeader(c.text, &header, &reason), c.ok) << c.what << ": " << reason;
        if (c.ok) {
            EXPECT_EQ(header.score, c.score) << c.what;
            EXPECT_EQ(header.stage, c.stage) << c.what;
        } else {
            // Reasons are compared as exact strings, so any change of wording in the parser breaks
            // these cases.
            EXPECT_EQ(reason, c.reason) << c.what;
        }
    }
}

TEST(ReplayHeader, DatesCountTheirOffset)
{
    // Three spellings of one instant. 09:00 at +09:00 minus nine hours is 00:00Z, and 19:00 on the
    // 16th at -05:00 plus five hours is 00:00Z on the 17th, so equal results show the offset is
    // taken into account.
    int64_t tokyo = 0, london = 0, newYork = 0;
    ASSERT_TRUE(ParseIsoDate("2026-12-17T09:00:00+09:00", &tokyo));
    ASSERT_TRUE(ParseIsoDate("2026-12-17T00:00:00Z", &london));
    ASSERT_TRUE(ParseIsoDate("2026-12-16T19:00:00-05:00", &newYork));
    EXPECT_EQ(tokyo, london);
    EXPECT_EQ(newYork, london);
    // Pinning one absolute value catches an error that shifts all three results alike, which the
    // two equality checks alone would miss.
    EXPECT_EQ(london, 1797465600);
    ReplayHeader h;
    h.date = "2026-12-17T09:35:12+09:00";
    // The shown date keeps the header's own clock time (09:35 at +09:00) rather than converting
    // it, and drops the seconds and the offset.
    EXPECT_EQ(ReplayShownDate(h), "2026-12-17 09:35");
}

// Each test gets its own temporary folder holding an empty "replays" folder.
class ReplayListTest : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, which works because members are initialised in declaration order and
    // dir is declared first.
    std::string folder = dir.File("replays");
    void SetUp() override { std::filesystem::create_directory(folder); }
    void Put(const std::string& name, const std::string& text) { TestWriteFile(folder + "/" + name, text); }
};

TEST_F(ReplayListTest, NewestFirstByTheHeadersTimeThenTheUnreadable)
{
    // By name the Tokyo game is newest; by the clock the London one is.
    Put("2026-12-17_090000_100_s1.txt", Header("2026-12-17T09:00:00+09:00", "100", "1") + kKeys);
    // Tokyo's 09:00+09:00 is 00:00Z on the 17th, this one is 01:00Z that day, and the next is
    // 12:00Z on the 16th, so by header time the scores run 200, 100, 300 even though the names
    // sort differently.
    Put("2026-12-17_010000_200_s2.txt", Header("2026-12-17T01:00:00+00:00", "200", "2") + kKeys);
    Put("2026-12-16_120000_300_s3.txt", Header("2026-12-16T12:00:00+00:00", "300", "3") + kKeys);
    // Two files named like replays but unreadable: one with no header at all, and one with magic
    // and score but no date. Both are expected after every readable entry, the later name first.
    Put("2026-12-18_000000_1_s1.txt", "garbage\n");
    Put("2026-12-10_000000_1_s1.txt", "# quilzold replay\n# score 5\n");
    // A file without the ".txt" ending and a dot-prefixed file are expected to be left out, which
    // is why seven files give five entries.
    Put("notes.md", Header("2030-01-01T00:00:00Z", "9", "9"));
    Put(".2027-01-01_000000_9_s9.txt", Header("2027-01-01T00:00:00Z", "9", "9"));
    const std::vector<ReplayEntry> list = ListReplays(folder);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].header.score, 200);
    EXPECT_EQ(list[1].header.score, 100);
    EXPECT_EQ(list[2].header.score, 300);
    EXPECT_EQ(list[2].path, folder + "/2026-12-16_120000_300_s3.txt");
    EXPECT_FALSE(list[3].readable);
    EXPECT_EQ(list[3].fileName, "2026-12-18_000000_1_s1.txt");
    EXPECT_EQ(list[3].reason, "not a kept replay");
    EXPECT_FALSE(list[4].readable);
    EXPECT_EQ(list[4].reason, "no date");
}

TEST_F(ReplayListTest, WhatIsNoFileIsSkippedWithoutWaiting)
{
    Put("2026-12-17_010000_200_s2.txt", Header("2026-12-17T01:00:00Z", "200", "2") + kKeys);
    std::filesystem::create_directory(folder + "/2026-12-17_020000_1_s1.txt");
    // A FIFO would block a plain open until someone writes to it.
    ASSERT_EQ(mkfifo((folder + "/2026-12-17_030000_1_s1.txt").c_str(), 0600), 0);
    Put("2026-12-17_040000_1_s1.txt", "");
    const std::vector<ReplayEntry> list = ListReplays(folder);
    // Only regular files are listed. The directory and the FIFO are dropped, and the empty file
    // appears as unreadable after the good one. Reaching this line at all shows the FIFO was not
    // opened in a way that blocks.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].readable);
    EXPECT_FALSE(list[1].readable);
    EXPECT_EQ(list[1].fileName, "2026-12-17_040000_1_s1.txt");
    // A folder that does not exist yields an empty list rather than failing.
    EXPECT_TRUE(ListReplays(dir.File("none")).empty());
}

TEST_F(ReplayListTest, OnlyTheNewestNamesAreOpenedWhenThereAreVeryMany)
{
    // Thirty files, one per day of December, with a score equal to the index, so day i+1 carries
    // score i.
    for (int i = 0; i < 30; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "2026-12-%02d_000000_%d_s1.txt", i + 1, i);
        char date[32];
        std::snprintf(date, sizeof date, "2026-12-%02dT00:00:00Z", i + 1);
        Put(name, Header(date, std::to_string(i), "1"));
    }
    // With a limit of 10, the ten latest days (21 to 30) are expected, giving scores 29 down to
    // 20, newest first.
    const std::vector<ReplayEntry> list = ListReplays(folder, 10);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front().header.score, 29);
    EXPECT_EQ(list.back().header.score, 20);
}

TEST_F(ReplayListTest, SendingReadsTheWholeFileWithinItsLimit)
{
    const std::string text = Header("2026-12-17T01:00:00Z", "1900", "3") + kKeys;
    Put("a.txt", text);
    std::string read, reason;
    ReplayHeader header;
    // A limit equal to the file's size succeeds, and the check below with one byte less fails, so
    // the limit is inclusive.
    ASSERT_TRUE(ReadReplayForSending(folder + "/a.txt", text.size(), &read, &header, &reason)) << reason;
    EXPECT_EQ(read, text);
    EXPECT_EQ(header.stage, 3);
    EXPECT_FALSE(ReadReplayForSending(folder + "/a.txt", text.size() - 1, &read, &header, &reason));
    EXPECT_EQ(reason, "too large");
    Put("b.txt", "12 12 z\n");
    // Key lines with no header, and a path that does not exist, are both refused; their reasons
    // are not checked here.
    EXPECT_FALSE(ReadReplayForSending(folder + "/b.txt", 1000, &read, &header, &reason));
    EXPECT_FALSE(ReadReplayForSending(folder + "/gone.txt", 1000, &read, &header, &reason));
}

TEST(ServerAddress, TakesOnlyASchemeAHostAndAPort)
{
    const struct {
        const char* text;
        bool ok;
        // The canonical form is scheme, host and an explicit port, with the default port filled in
        // and a lone trailing "/" dropped.
        const char* canonical;
    } cases[] = {
        {"http://127.0.0.1:8787", true, "http://127.0.0.1:8787"},
        {"http://rank.example.org", true, "http://rank.example.org:80"},
        {"http://rank.example.org:8787/", true, "http://rank.example.org:8787"},
        {"http://[::1]:8787", true, "http://[::1]:8787"},
        {"https://rank.example.org", true, "https://rank.example.org:443"},
        {"", false, ""},
        {"127.0.0.1:8787", false, ""},
        {"ftp://example.org", false, ""},
        {"http://", false, ""},
        {"http://example.org:0", false, ""},
        {"http://example.org:65536", false, ""},
        {"http://example.org:", false, ""},
        {"http://example.org:80x", false, ""},
        {"http://example.org/api", false, ""},
        {"http://example.org?x=1", false, ""},
        {"http://user@example.org", false, ""},
        {"http://exa mple.org", false, ""},
        {"http://example.org;rm -rf ~", false, ""},
        {"http://-example.org", false, ""},
        {"http://a..b", false, ""},
        {"http://[::1", false, ""},
        {"http://[::1]x", false, ""},
        {" http://example.org", false, ""},
    };
    // Refused inputs include: no scheme or another scheme, an empty host, port 0 or above 65535,
    // an empty or non-digit port, any path beyond "/", a query, user info, spaces or shell
    // characters, a leading hyphen, an empty label, a bad bracket and a leading space.
    for (const auto& c : cases) {
        ServerAddress a;
        std::string reason;
        EXPECT_EQ(ParseServerAddress(c.text, &a, &reason), c.ok) << c.text;
        // Non-empty text that is refused must come with a reason; empty text is checked separately
        // below.
        if (c.ok)
            EXPECT_EQ(a.Canonical(), c.canonical) << c.text;
        else if (*c.text != '\0')
            EXPECT_FALSE(reason.empty()) << c.text;
    }
    ServerAddress a;
    // Preset to "x" so the check shows the parser clears the reason for empty input instead of
    // leaving it as it was.
    std::string reason = "x";
    EXPECT_FALSE(ParseServerAddress("", &a, &reason));
    EXPECT_EQ(reason, "") << "empty is no server, not a mistake";
}

TEST(WorldNames, AsTheServerCountsThem)
{
    // Length is counted in characters, not bytes: twenty are accepted and twenty-one refused, even
    // when twenty characters take sixty bytes.
    EXPECT_TRUE(WorldNameValid("a"));
    EXPECT_TRUE(WorldNameValid("12345678901234567890"));
    EXPECT_FALSE(WorldNameValid("123456789012345678901"));
    EXPECT_TRUE(WorldNameValid("クイルフェンゾルダーのプレイヤー二十文字")) << "20 characters, 60 bytes";
    EXPECT_FALSE(WorldNameValid("クイルフェンゾルダーのプレイヤー二十文字だ"));
    // Empty and blank-only names, control characters and malformed byte sequences are all refused.
    EXPECT_FALSE(WorldNameValid(""));
    EXPECT_FALSE(WorldNameValid("   "));
    EXPECT_FALSE(WorldNameValid("a\tb"));
    EXPECT_FALSE(WorldNameValid("a\nb"));
    EXPECT_FALSE(WorldNameValid("\xff"));
    EXPECT_FALSE(WorldNameValid("a\xe3\x81"));
    // The default name taken from the login must itself pass the same check.
    const std::string login = WorldDefaultName();
    EXPECT_TRUE(WorldNameValid(login)) << login;
}

TEST(WorldSettingsFile, RoundTripAndDefaults)
{
    TempDir dir;
    const std::string ini = dir.File("world.ini");
    // With no file, reading gives no server and the default name.
    WorldSettings missing = WorldSettingsRead(ini.c_str());
    EXPECT_EQ(missing.server, "") << "no server unless the player sets one";
    EXPECT_EQ(missing.name, WorldDefaultName());

    WorldSettings s{"http://127.0.0.1:8787", "ミナ = 1"};
    ASSERT_TRUE(WorldSettingsWrite(ini.c_str(), s));
    // The name keeps its '=' and spaces, and it reads back unchanged below, so the reader splits
    // each line at its first '=' only.
    EXPECT_EQ(TestReadFile(ini), "server=http://127.0.0.1:8787\nname=ミナ = 1\n");
    WorldSettings back = WorldSettingsRead(ini.c_str());
    EXPECT_EQ(back.server, s.server);
    EXPECT_EQ(back.name, s.name);

    // A damaged file: the values it lacks or spoils are the defaults.
    TestWriteFile(ini, "garbage\nname=\nserver=http://x:1\r\nname=123456789012345678901\n");
    // The line without '=' is ignored, and the empty name and the 21-character name fall back to
    // the default. The last of the two name lines is the one that counts here, and the server
    // line's "\r" is stripped.
    back = WorldSettingsRead(ini.c_str());
    EXPECT_EQ(back.server, "http://x:1");
    EXPECT_EQ(back.name, WorldDefaultName());
    // A FIFO in its place is not waited on.
    std::filesystem::remove(ini);
    ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    // A FIFO at the ini path yields the defaults and does not hang the read.
    EXPECT_EQ(WorldSettingsRead(ini.c_str()).server, "");
}

// Returns the permission bits, including the setuid, setgid and sticky bits. If stat fails, st
// stays zeroed and 0 is returned.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(WorldTokens, KeptPerServerAndNameInAFileOnlyThePlayerReads)
{
    TempDir dir;
    const std::string file = dir.File("world_tokens");
    // With a umask of 0, a file created with a broad mode would keep it, so 0600 here shows the
    // store sets the mode itself. The old mask is restored right after.
    const mode_t old = umask(0);
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://a:1", "mina", "00ff"));
    EXPECT_EQ(ModeOf(file), 0600u) << "with no umask at all";
    umask(old);
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://b:2", "mina", "abcd"));
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://a:1", "ken", "1234"));
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://a:1", "mina"), "00ff");
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://b:2", "mina"), "abcd");
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://a:1", "ken"), "1234");
    // A pair never stored yields an empty string, not another pair's token.
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://b:2", "ken"), "");
    // A new token for a pair replaces its old one and nothing else.
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://a:1", "mina", "beef"));
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://a:1", "mina"), "beef");
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://b:2", "mina"), "abcd");
    EXPECT_EQ(ModeOf(file), 0600u);
    // What could spoil the file's lines is refused.
    EXPECT_FALSE(WorldTokenStore(file.c_str(), "http://a:1", "mina", "not hex"));
    EXPECT_FALSE(WorldTokenStore(file.c_str(), "http://a:1", "", "00"));
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://a:1", "mina"), "beef");
}

TEST(WorldTokens, ReplacedByRenameNeverWrittenInPlace)
{
    TempDir dir;
    const std::string file = dir.File("world_tokens");
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://a:1", "mina", "00ff"));
    // A second name for the old file sees it unchanged: the new one is
    // another file renamed over it, so a reader never sees half of one.
    ASSERT_EQ(link(file.c_str(), dir.File("old").c_str()), 0);
    const std::string before = TestReadFile(file);
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://a:1", "ken", "1234"));
    EXPECT_EQ(TestReadFile(dir.File("old")), before);
    EXPECT_NE(TestReadFile(file), before);
    // No temporary ".new" file is left behind after a successful store.
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));
}

TEST(WorldTokens, AnythingLeftAtTheNewFilesNameIsNotWrittenThrough)
{
    TempDir dir;
    const std::string file = dir.File("world_tokens");
    // A link at the temporary name to a file others may read: the token must
    // not go into it, nor may the new file take its mode.
    const std::string open = dir.File("readable_by_all");
    TestWriteFile(open, "public\n");
    chmod(open.c_str(), 0644);
    // A symlink at the temporary name pointing at a 0644 file. Writing through it would leak the
    // token into that file and give it that file's mode.
    ASSERT_EQ(symlink(open.c_str(), (file + ".new").c_str()), 0);
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://a:1", "mina", "00ff"));
    // The link's target is untouched, and the token file ends up private with the token readable.
    EXPECT_EQ(TestReadFile(open), "public\n");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(WorldTokenFind(file.c_str(), "http://a:1", "mina"), "00ff");
    // A file readable by others at the token file's own name is replaced by a private one.
    chmod(file.c_str(), 0644);
    // After the file is widened to 0644, the next store leaves it at 0600 again.
    ASSERT_TRUE(WorldTokenStore(file.c_str(), "http://a:1", "ken", "12"));
    EXPECT_EQ(ModeOf(file), 0600u);
}

} // namespace
