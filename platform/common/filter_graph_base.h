// The COM side of a filter graph, shared by both backends: one object that
// answers for the graph builder, media control, media event and seeking
// interfaces, with a thread-safe reference count (the audio thread may hold
// the last reference). Release deletes through the derived destructor.
#pragma once

#include <atomic>

#include "dshow.h"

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

private:
    std::atomic<long> refs_{1};
};
