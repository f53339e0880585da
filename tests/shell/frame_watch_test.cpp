// The idle loop's sleep (FrameWatch): a model of the game's frame tick (16 and
// 17 ms in turn, a 60 Hz full screen, the unthrottled key, a lost device, the
// player's pause) runs
// on a virtual microsecond clock, sleeping where FrameWatch says. No sleep may
// pass a clock reading at which the tick would have found a frame due (the
// loop then starts every frame in the millisecond a spinning loop would), and
// paced frames must cost few wake-ups.
#include "frame_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using qzplat::FrameWatch;

enum class Key { F8, F2, FullScreen60, Windowed, Lose, Regain, Mouse, Pause, Resume };

struct Message {
    uint64_t at; // microseconds
    Key key;
};

// The frame tick's pacing as the game has it.
struct GameModel {
    uint32_t intervalMs = 16, targetFps = 60, last = 0;
    int alternate = 0;
    bool refresh60 = false, lost = false;
    // The player's pause: a picture now and then, no frames; play goes on
    // at resumeAt (a controller's button, which sends no message).
    bool paused = false, pictureWanted = false;
    uint32_t lastPicture = 0;
    uint64_t resumeAt = 0;

    void Apply(Key k)
    {
        switch (k) {
        case Key::F8: intervalMs = 0; break;
        case Key::F2: intervalMs = 16; break;
        case Key::FullScreen60: refresh60 = true; break;
        case Key::Windowed: refresh60 = false; break;
        case Key::Lose: lost = true; break;
        case Key::Regain: lost = false; break;
        case Key::Mouse: break;
        case Key::Pause: paused = pictureWanted = true; break;
        case Key::Resume: paused = false; break;
        }
    }

    // Whether a tick at clock reading r, at any time in that millisecond,
    // would start a frame or go on from the pause; leaves the model as it is.
    bool WouldAct(uint32_t r) const
    {
        GameModel copy = *this;
        if (paused) // noticed in the millisecond after the press is allowed
            return resumeAt != 0 && resumeAt < uint64_t{r} * 1000;
        return copy.Due(r);
    }

    // One tick at clock reading now: whether a frame is due (and taken).
    bool Due(uint32_t now)
    {
        if (last == 0) {
            last = now;
            return false;
        }
        const uint32_t elapsed = now - last;
        if (targetFps == 60 && alternate == 0 && !refresh60) {
            if (elapsed < intervalMs + 1)
                return false;
            alternate = 1;
        } else {
            if (elapsed < intervalMs)
                return false;
            alternate = 0;
        }
        last = now;
        return true;
    }
};

struct LoopRun {
    size_t frames = 0; // readings that found a frame due (drawn or lost)
    long sleeps = 0;
    long pausedSleeps = 0; // sleeps while the game was paused
    // Sleeps that went past a reading at which the tick would have found a
    // frame due: the first such reading, or 0.
    uint32_t overslept = 0;
};

// The loop of the game on a virtual microsecond clock, sleeping where the
// watch says; draws take from 50 us to 50 us + maxDrawUs and now and then 20 ms, sleeps
// end up to 0.9 ms late, messages wake it at once.
LoopRun Simulate(const std::vector<Message>& messages, uint64_t endUs, unsigned seed, uint32_t maxDrawUs,
                 uint64_t resumeAt)
{
    std::mt19937 rng(seed);
    GameModel game;
    game.resumeAt = resumeAt;
    FrameWatch watch;
    LoopRun run;
    uint64_t t = 1000000; // the clock starts at one second
    size_t next = 0;
    bool first = true; // the loop starts with a tick
    while (t < endUs) {
        if (next < messages.size() && messages[next].at <= t) {
            const Key key = messages[next++].key;
            game.Apply(key);
            watch.MessageDelivered();
            if (key == Key::Resume) {
                // Play goes on, paced from the moment of the key (a reading).
                game.last = static_cast<uint32_t>(t / 1000);
                watch.ClockRead(game.last);
            }
            t += 2;
            continue;
        }
        DWORD until;
        if (!first && watch.SleepUntil(static_cast<DWORD>(t / 1000), &until)) {
            ++run.sleeps;
            if (game.paused)
                ++run.pausedSleeps;
            uint64_t wake = uint64_t{until} * 1000 + rng() % 900;
            const bool message = next < messages.size() && messages[next].at < wake;
            if (message)
                wake = std::max(t, messages[next].at); // woken by the message
            // The controller's button is an event: it wakes the loop where
            // the watch says it ends the sleep.
            if (game.paused && game.resumeAt > t && game.resumeAt < wake && watch.EventArrived())
                wake = game.resumeAt;
            // Every reading the sleep skipped would have found nothing due.
            for (uint32_t r = static_cast<uint32_t>(t / 1000); r < wake / 1000 && run.overslept == 0; ++r)
                if (game.WouldAct(r))
                    run.overslept = r;
            t = std::max(t, wake);
            if (message)
                continue;
        }
        first = false;
        const uint32_t now = static_cast<uint32_t>(t / 1000);
        watch.ClockRead(now);
        if (game.paused && game.resumeAt != 0 && t >= game.resumeAt) {
            // Play goes on, paced from this moment (a second reading).
            game.paused = false;
            game.last = static_cast<uint32_t>(t / 1000);
            watch.ClockRead(game.last);
        } else if (game.paused) {
            if (game.pictureWanted || now - game.lastPicture >= 200) {
                game.pictureWanted = false;
                game.lastPicture = now;
                watch.FrameCall(); // the state test and present of the picture
                watch.PausedPicture();
                t += 300;
            } else {
                t += 5;
            }
            continue;
        }
        if (!game.Due(now)) {
            t += 5;
            continue;
        }
        ++run.frames;
        watch.FrameCall(); // the device's state test
        if (game.lost) {
            t += 5;
            continue;
        }
        watch.FrameCall(); // the present
        t += rng() % 23 == 0 ? 20000 : 50 + rng() % maxDrawUs;
    }
    return run;
}

struct Case {
    const char* name;
    std::vector<Message> messages;
    double maxSleepsPerFrame; // 0: not checked
    uint32_t maxDrawUs = 4000;
    uint64_t resumeAt = 0; // a pause ends without a message
    double pausedSeconds = 0; // how long the game is paused: few sleeps then
};

uint64_t Ms(uint64_t ms) { return ms * 1000 + 500; }

TEST(FrameWatch, SleepsPastNoReadingThatWouldStartAFrame)
{
    std::vector<Message> mouse, toggles;
    for (uint64_t ms = 2000; ms < 2600; ms += 7)
        mouse.push_back({Ms(ms), Key::Mouse});
    // Pressed at every point of the frame, also right after a frame started.
    for (uint64_t ms = 1100; ms < 3900; ms += 23)
        toggles.push_back({Ms(ms), (ms / 23) % 2 ? Key::F8 : Key::F2});
    const Case cases[] = {
        {"windowed, 16 and 17 ms", {}, 2.5},
        {"60 Hz full screen, 16 ms", {{Ms(1001), Key::FullScreen60}}, 2.5},
        {"full screen and back", {{Ms(1500), Key::FullScreen60}, {Ms(2300), Key::Windowed}}, 2.5},
        {"unthrottled, then paced again", {{Ms(1400), Key::F8}, {Ms(2200), Key::F2}}, 0},
        {"unthrottled full screen", {{Ms(1100), Key::FullScreen60}, {Ms(1400), Key::F8}}, 0},
        {"device lost and regained", {{Ms(1700), Key::Lose}, {Ms(2100), Key::Regain}}, 2.5},
        {"a moving mouse", mouse, 0},
        {"unthrottled and paced in turn, quick frames", toggles, 0, 300},
        {"paused, then played on from a controller", {{Ms(1600), Key::Pause}}, 0, 4000, Ms(2500) + 123, 0.9},
        {"paused, then played on by a key", {{Ms(1600), Key::Pause}, {Ms(2600) + 77, Key::Resume}}, 0, 4000, 0, 1.0},
        {"paused with a moving mouse", [&] {
             std::vector<Message> m = {{Ms(1200), Key::Pause}};
             for (uint64_t ms = 1300; ms < 2000; ms += 9)
                 m.push_back({Ms(ms), Key::Mouse});
             m.push_back({Ms(2300), Key::Resume});
             return m;
         }(),
         0},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            const LoopRun run = Simulate(c.messages, 4000000, seed, c.maxDrawUs, c.resumeAt);
            ASSERT_GT(run.frames, 100u);
            EXPECT_EQ(run.overslept, 0u) << "a frame was due at that reading";
            // Waking every millisecond would be about 16 per frame.
            if (c.maxSleepsPerFrame > 0) {
                EXPECT_LE(static_cast<double>(run.sleeps) / run.frames, c.maxSleepsPerFrame);
            }
            // A paused game naps: no more than about one sleep a frame.
            if (c.pausedSeconds > 0) {
                EXPECT_LE(run.pausedSleeps, static_cast<long>(c.pausedSeconds * 60));
            }
        }
    }
}

TEST(FrameWatch, SleepsToTheSmallerOfTheLastTwoIntervalsAndForgetsOnAMessage)
{
    FrameWatch w;
    DWORD until = 0, due = 0;
    // No clock readings: the next millisecond.
    ASSERT_TRUE(w.SleepUntil(100, &until));
    EXPECT_EQ(until, 101u);
    // Frames at 1000 (first), 1017 (after a miss at 1016) and 1033 (after a
    // miss at 1032): learnt 17 and 16, predicted 16 after the last.
    const struct {
        DWORD reading;
        bool frame;
    } steps[] = {{1000, true}, {1010, false}, {1016, false}, {1017, true}, {1032, false}, {1033, true}};
    for (const auto& s : steps) {
        w.ClockRead(s.reading);
        if (s.frame)
            w.FrameCall();
    }
    ASSERT_TRUE(w.Predicted(&due));
    EXPECT_EQ(due, 1049u);
    ASSERT_TRUE(w.SleepUntil(1034, &until));
    EXPECT_EQ(until, 1049u);
    // A miss at the prediction: the next millisecond.
    w.ClockRead(1049);
    ASSERT_TRUE(w.SleepUntil(1049, &until));
    EXPECT_EQ(until, 1050u);
    // A message: the tick runs at once, and nothing is predicted.
    w.MessageDelivered();
    EXPECT_FALSE(w.SleepUntil(1049, &until));
    EXPECT_FALSE(w.Predicted(&due));
}

} // namespace
