// The COM side of a filter graph, shared by the backends: one object that
// answers for the graph builder, media control, media event and seeking
// interfaces, with a thread-safe reference count (the audio thread may hold
// the last reference). Release deletes through the derived destructor.
#pragma once

#include <atomic>
#include <deque>

#include "dshow.h"
#include "win32.h"

namespace qzplat {

// A graph's media events: the queue GetEvent takes from (events carry no
// parameters here) and the window message that announces each one.
class GraphEvents {
public:
    void SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance)
    {
        window_ = reinterpret_cast<HWND>(hwnd);
        message_ = static_cast<UINT>(msg);
        instance_ = instance;
    }
    // Queues code, and posts the notice when a window asked for it.
    void Post(long code)
    {
        events_.push_back(code);
        if (window_ != nullptr)
            PostMessageA(window_, message_, 0, instance_);
    }
    // GetEvent's answer: the oldest event, or E_ABORT when there is none.
    HRESULT Take(long* code, LONG_PTR* param1, LONG_PTR* param2)
    {
        if (events_.empty())
            return E_ABORT;
        *code = events_.front();
        *param1 = 0;
        *param2 = 0;
        events_.pop_front();
        return S_OK;
    }

private:
    std::deque<long> events_;
    HWND window_ = nullptr;
    UINT message_ = 0;
    LONG_PTR instance_ = 0;
};

} // namespace qzplat

class FilterGraphBase : public IGraphBuilder, public IMediaControl, public IMediaEventEx, public IMediaSeeking {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IGraphBuilder)
            *object = static_cast<IGraphBuilder*>(this);
        else if (riid == IID_IMediaControl)
            *object = static_cast<IMediaControl*>(this);
        else if (riid == IID_IMediaEventEx)
            *object = static_cast<IMediaEventEx*>(this);
        else if (riid == IID_IMediaSeeking)
            *object = static_cast<IMediaSeeking*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Pausing a track is stopping it where it is.
    HRESULT Pause() override { return Stop(); }
    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long) override
    {
        return events_.Take(code, param1, param2);
    }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance) override
    {
        events_.SetNotifyWindow(hwnd, msg, instance);
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        const long n = --refs_;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n < 0 ? 0 : n);
    }

protected:
    ~FilterGraphBase() override = default;

    qzplat::GraphEvents events_;

private:
    std::atomic<long> refs_{1};
};

// A graph that can only be set back to the start of its track, the one seek
// the game makes (a rewind before each repeat).
class RewindOnlyGraph : public FilterGraphBase {
public:
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override
    {
        if (current == nullptr || (currentFlags & AM_SEEKING_AbsolutePositioning) == 0)
            return S_OK;
        if (*current != 0)
            return E_NOTIMPL;
        return Rewind();
    }
    HRESULT GetCurrentPosition(LONGLONG* current) override
    {
        *current = 0;
        return E_NOTIMPL;
    }

protected:
    virtual HRESULT Rewind() = 0;
};
