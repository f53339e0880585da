// The millisecond clock: CLOCK_MONOTONIC in milliseconds, and the sleep that
// lets an empty message loop wait for the next frame instead of spinning.
#include <cerrno>
#include <ctime>

#include "sdl_internal.h"

#include <poll.h>

namespace sdlplat {

DWORD NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds since boot, as the original clock counts: never 0 after the
    // first millisecond, wraps after 49.7 days like the original.
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

uint64_t NowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t ReadingNs(DWORD reading, uint64_t nowNs)
{
    const uint64_t nowMs = nowNs / 1000000u;
    const int32_t ahead = static_cast<int32_t>(reading - static_cast<DWORD>(nowMs));
    return ahead <= 0 ? nowNs : (nowMs + static_cast<uint64_t>(ahead)) * 1000000u;
}

void SleepUntilNs(uint64_t ns)
{
    timespec until;
    until.tv_sec = static_cast<time_t>(ns / 1000000000u);
    until.tv_nsec = static_cast<long>(ns % 1000000000u);
    // A signal cuts the wait short, which is what we want: the loop sees it.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

bool WaitForInput(const int* fds, int count, uint64_t untilNs)
{
    pollfd polled[kMostWaitedFor];
    count = count < kMostWaitedFor ? count : kMostWaitedFor;
    for (int i = 0; i < count; ++i)
        polled[i] = {fds[i], POLLIN, 0};
    for (;;) {
        const uint64_t now = NowNs();
        if (now >= untilNs)
            return false;
        const uint64_t left = untilNs - now;
        const timespec timeout = {static_cast<time_t>(left / 1000000000u), static_cast<long>(left % 1000000000u)};
        // The kernel's timer never ends the wait early; the loop makes sure.
        if (ppoll(polled, static_cast<nfds_t>(count), &timeout, nullptr) != 0)
            return true;
    }
}

FrameWatch frameWatch;

} // namespace sdlplat

DWORD timeGetTime()
{
    return qzplat::GameClockReading(sdlplat::frameWatch, sdlplat::NowMs());
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT)
{
    return qzplat::MillisecondTimerCaps(caps);
}

// The clock already has millisecond resolution here; nothing to raise.
MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

void Sleep(DWORD ms)
{
    SDL_Delay(ms);
}
