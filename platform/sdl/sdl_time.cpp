// The millisecond clock: CLOCK_MONOTONIC in milliseconds, and the wait that lets
// an empty message loop sleep until the clock ticks instead of spinning.
#include <cerrno>
#include <ctime>

#include "sdl_internal.h"

namespace sdlplat {

DWORD NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds since boot, as the original clock counts: never 0 after the
    // first millisecond, wraps after 49.7 days like the original.
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void WaitForNextMillisecond()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec until = now;
    until.tv_nsec = (now.tv_nsec / 1000000 + 1) * 1000000;
    if (until.tv_nsec >= 1000000000) {
        until.tv_nsec -= 1000000000;
        until.tv_sec += 1;
    }
    // A signal cuts the wait short, which is what we want: the loop sees it.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

} // namespace sdlplat

DWORD timeGetTime()
{
    return sdlplat::NowMs();
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT)
{
    if (caps == nullptr)
        return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

// The clock already has millisecond resolution here; nothing to raise.
MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

void Sleep(DWORD ms)
{
    SDL_Delay(ms);
}
