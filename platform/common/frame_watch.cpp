// What an idle message loop may sleep through (see frame_watch.h).
#include "frame_watch.h"

#include <cstdint>

namespace qzplat {

namespace {

// Whether clock reading a comes after b (the clock wraps after 49.7 days).
bool After(DWORD a, DWORD b) { return static_cast<int32_t>(a - b) > 0; }

} // namespace

void FrameWatch::ClockRead(DWORD now)
{
    readSincePeek_ = true;
    // The reading before this one started no frame: the frame after start_
    // was not due then.
    if (readPending_ && haveStart_) {
        missed_ = true;
        lastMiss_ = lastRead_;
    }
    lastRead_ = now;
    readPending_ = true;
}

void FrameWatch::FrameCall()
{
    if (!readPending_)
        return;
    readPending_ = false;
    napping_ = false;
    // A frame with a message in its interval tells nothing about the pacing
    // after the message.
    if (haveStart_ && !messageSinceStart_) {
        const DWORD elapsed = lastRead_ - start_;
        if (predicting_ && elapsed < predicted_) {
            // Due before the prediction: the pacing is not what was learnt.
            known_ = 0;
        } else {
            // Not due at the last miss; due now. A frame drawn at the first
            // reading after the predicted one says only what the prediction
            // said.
            DWORD least = predicting_ ? predicted_ : 0;
            if (missed_ && lastMiss_ - start_ + 1 > least)
                least = lastMiss_ - start_ + 1;
            bounds_[1] = bounds_[0];
            bounds_[0] = least;
            if (known_ < 2)
                ++known_;
        }
    }
    haveStart_ = true;
    start_ = lastRead_;
    missed_ = false;
    messageSinceStart_ = false;
    predicting_ = known_ >= 2;
    predicted_ = bounds_[0] < bounds_[1] ? bounds_[0] : bounds_[1];
}

void FrameWatch::MessageDelivered()
{
    Unsettle();
    napping_ = false;
    deliveredSincePeek_ = true;
}

void FrameWatch::PausedPicture()
{
    Unsettle();
    napping_ = true;
}

bool FrameWatch::EventArrived()
{
    const bool was = napping_;
    napping_ = false;
    return was;
}

void FrameWatch::Unsettle()
{
    known_ = 0;
    predicting_ = false;
    messageSinceStart_ = true;
}

bool FrameWatch::SleepUntil(DWORD nowMs, DWORD* until)
{
    const bool read = readSincePeek_, delivered = deliveredSincePeek_;
    readSincePeek_ = deliveredSincePeek_ = false;
    // After a message the tick looks at the clock at once: the message may
    // have changed what is due.
    if (delivered)
        return false;
    // Nothing reads the clock (no device yet, a test's own loop): wake with
    // each millisecond.
    if (!read) {
        *until = nowMs + 1;
        return true;
    }
    // A paused game: nothing but a message or an event (which wakes the
    // loop) lets it go on, and its picture has no pace of its own.
    if (napping_) {
        *until = nowMs + kPausedNapMs;
        return true;
    }
    bool any = false;
    DWORD target = 0;
    // A reading that found nothing due finds the same until the clock moves.
    if (readPending_) {
        target = lastRead_ + 1;
        any = true;
    }
    if (predicting_) {
        const DWORD due = start_ + predicted_;
        if (!any || After(due, target))
            target = due;
        any = true;
    }
    if (!any || !After(target, nowMs))
        return false;
    *until = target;
    return true;
}

bool FrameWatch::Predicted(DWORD* due) const
{
    if (!predicting_)
        return false;
    *due = start_ + predicted_;
    return true;
}

} // namespace qzplat
