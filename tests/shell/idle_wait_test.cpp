// The real backend's idle wait (WaitForInput): it ends as soon as one of its
// descriptors can be read (the window system's socket, the wake-up a posting
// thread writes) and otherwise at the time it was given, never before it.
#include "sdl_internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using sdlplat::NowNs;
using sdlplat::WaitForInput;

constexpr uint64_t kFar = 5000000000u; // 5 s: a wait that input must cut short

TEST(IdleWait, EndsWithInputOnAnyDescriptorOrAtItsTimeNeverBefore)
{
    int first[2], second[2];
    ASSERT_EQ(pipe(first), 0);
    ASSERT_EQ(pipe(second), 0);
    const int fds[2] = {first[0], second[0]};
    // Nothing comes: the wait lasts to its time (a past one: none at all).
    for (const uint64_t wait : {0ull, 1000ull, 300000ull, 1000000ull, 2500000ull, 7000000ull}) {
        const uint64_t until = NowNs() + wait;
        EXPECT_FALSE(WaitForInput(fds, 2, until)) << wait;
        EXPECT_GE(NowNs(), until) << wait;
    }
    EXPECT_FALSE(WaitForInput(fds, 2, NowNs() - 1000));
    // Input waiting on either descriptor ends it at once.
    for (int* pipeEnds : {first, second}) {
        ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
        const uint64_t start = NowNs();
        EXPECT_TRUE(WaitForInput(fds, 2, start + kFar));
        EXPECT_LT(NowNs() - start, kFar);
        char c;
        ASSERT_EQ(read(pipeEnds[0], &c, 1), 1);
    }
    // Input that comes while it waits, from another thread, ends it too.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(write(second[1], "x", 1), 1);
    });
    const uint64_t start = NowNs();
    EXPECT_TRUE(WaitForInput(fds, 2, start + kFar));
    EXPECT_LT(NowNs() - start, kFar);
    poster.join();
    for (int fd : {first[0], first[1], second[0], second[1]})
        close(fd);
}

} // namespace
