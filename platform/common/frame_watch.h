// How long an idle message loop may sleep without moving a frame. The game's
// loop asks for a message, and when none is waiting runs its frame tick, which
// reads the millisecond clock and draws a frame once enough time has passed
// since the last one (16 and 17 ms in turn, or 16, or 0 and 1 unthrottled).
// Seen from below, that is a series of clock readings, some of which start a
// frame (the device is asked for its state or told to present right after the
// reading). From them this learns, for each frame, the least time after the
// previous frame at which it can have been due, and predicts the next frame no
// earlier than the smaller of the last two: the loop can then sleep until that
// reading instead of waking every millisecond, and still reads the clock in
// the very millisecond a spinning loop would have drawn the frame in.
//
// Only a message can change the pacing (keys, focus, a mode switch), so every
// message delivered forgets what was learnt; a frame that starts earlier than
// predicted does too, and so does a picture of the paused game (drawn now and
// then, with no pace of its own).
#pragma once

#include "win32.h"

namespace qzplat {

class FrameWatch {
public:
    // The loop read the clock (timeGetTime).
    void ClockRead(DWORD now);
    // A device call that only a frame makes (its state test, its present):
    // the last reading started a frame. Later calls in the same frame count
    // nothing.
    void FrameCall();
    // A message went to the game.
    void MessageDelivered();
    // The frame that started was no frame of the game's pace (a picture of
    // the paused game): what was learnt is forgotten as after a message.
    void Unsettle();
    // The frame that started was a picture of the paused game: as Unsettle,
    // and until a frame of the game's own, a message or another event the
    // loop naps kPausedNapMs at a time. A paused game draws no frame until the
    // player goes on, by a key (a message) or a controller's button (an
    // event); only its picture is drawn again now and then, at no set pace.
    void PausedPicture();
    // An event came in while the loop slept (a controller's, the window's):
    // returns whether that ends a paused game's nap, which it does, so the
    // loop can look at the buttons at once.
    bool EventArrived();

    static constexpr DWORD kPausedNapMs = 20;

    // The message queue is empty and the loop is about to run its frame tick
    // again: whether it should first sleep, and until which clock reading
    // (*until, in ms; every reading before it would find no frame due).
    // Returns false when the tick should run at once. A loop that does not
    // read the clock at all sleeps to the next millisecond.
    bool SleepUntil(DWORD nowMs, DWORD* until);

    // Whether a next frame is predicted, and the earliest reading it may be
    // due at (tests).
    bool Predicted(DWORD* due) const;

private:
    bool haveStart_ = false; // a frame has started
    DWORD start_ = 0;        // the reading that started the last frame
    bool readPending_ = false; // the last reading started no frame (yet)
    DWORD lastRead_ = 0;
    bool missed_ = false; // a reading since start_ found no frame due
    bool messageSinceStart_ = false;
    DWORD lastMiss_ = 0;
    // What was learnt: the least threshold of each of the last two frames.
    int known_ = 0;
    DWORD bounds_[2] = {0, 0};
    bool predicting_ = false; // a prediction for the frame after start_
    DWORD predicted_ = 0;     // its least threshold
    bool napping_ = false; // paused: no frame before a message or an event
    bool readSincePeek_ = false;    // the tick read the clock since the last empty queue
    bool deliveredSincePeek_ = false; // a message went out since then
};

} // namespace qzplat
