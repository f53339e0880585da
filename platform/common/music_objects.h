// The DirectMusic objects the backends build the game's sound effects from.
// What a segment, an audio path and the loader answer is the same on every
// backend; a backend says how a file becomes something it can play and how a
// play starts and stops (SDL_mixer chunks, Web Audio buffers, a record).
#pragma once

#include <map>
#include <string>

#include "dmusic8.h"
#include "platform_common.h"

namespace qzplat {

// A loaded sound: the repeats the game sets (extra plays after the first, or
// DMUS_SEG_REPEAT_INFINITE).
class SegmentBase : public ComObjectOf<IDirectMusicSegment8> {
public:
    SegmentBase() : ComObjectOf(IID_IDirectMusicSegment8) {}
    HRESULT SetRepeats(DWORD repeats) override
    {
        repeats_ = repeats;
        return S_OK;
    }
    HRESULT GetRepeats(DWORD* repeats) override
    {
        *repeats = repeats_;
        return S_OK;
    }
    HRESULT SetParam(REFGUID, DWORD, DWORD, MUSIC_TIME, void*) override { return S_OK; }
    DWORD Repeats() const { return repeats_; }

private:
    DWORD repeats_ = 0;
};

// An audio path: every effect plays on the one output, so activating one is
// all there is to it.
class AudioPathObject : public ComObjectOf<IDirectMusicAudioPath8> {
public:
    AudioPathObject() : ComObjectOf(IID_IDirectMusicAudioPath8) {}
    HRESULT Activate(BOOL) override { return S_OK; }
};

// The loader: files are found in the search directory (a relative name) and
// each is loaded once; later loads of the same name hand out the same segment.
class SegmentLoader : public ComObjectOf<IDirectMusicLoader8> {
public:
    SegmentLoader() : ComObjectOf(IID_IDirectMusicLoader8) {}
    HRESULT SetSearchDirectory(REFGUID, WCHAR* path, BOOL) override;
    HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, WCHAR* fileName, void** object) override;

protected:
    // Releases the loader's reference to every segment it loaded.
    ~SegmentLoader() override;
    // Makes the segment of a file not loaded before (one reference, which
    // the loader keeps), or answers the error of the load.
    virtual HRESULT LoadSegment(const std::string& file, SegmentBase** segment) = 0;
    // Told of every load asked for, the file's name as it will be opened.
    virtual void LoadAsked(const std::string&) {}
    const std::string& SearchDirectory() const { return dir_; }

private:
    std::string dir_;
    std::map<std::string, SegmentBase*> cache_;
};

// The performance of a backend whose segments are of class Segment: the output
// opens with InitAudio and closes with CloseDown; a segment plays with its
// repeats; Stop stops one segment's plays or all of them.
template <class Segment>
class EffectsPerformance : public ComObjectOf<IDirectMusicPerformance8> {
public:
    EffectsPerformance() : ComObjectOf(IID_IDirectMusicPerformance8) {}

    HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD, DWORD, DWORD, DMUS_AUDIOPARAMS*) override
    {
        if (open_)
            return S_OK;
        if (!OpenOutput())
            return DSERR_NODRIVER;
        open_ = true;
        return S_OK;
    }
    HRESULT CreateStandardAudioPath(DWORD, DWORD, BOOL, IDirectMusicAudioPath** path) override
    {
        if (path == nullptr)
            return E_POINTER;
        *path = nullptr;
        if (!open_)
            return DMUS_E_AUDIOPATHS_NOT_VALID;
        *path = new AudioPathObject;
        return S_OK;
    }
    HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD, LONGLONG, IDirectMusicSegmentState**, IUnknown*,
                          IUnknown*) override
    {
        Segment* segment = dynamic_cast<Segment*>(source);
        if (!open_ || segment == nullptr)
            return E_INVALIDARG;
        return Play(*segment, segment->Repeats());
    }
    HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override
    {
        if (!open_)
            return S_OK;
        if (segment == nullptr)
            StopAll();
        else if (Segment* s = dynamic_cast<Segment*>(segment))
            StopSegment(*s);
        return S_OK;
    }
    HRESULT CloseDown() override
    {
        if (open_) {
            open_ = false;
            CloseOutput();
        }
        return S_OK;
    }

protected:
    // The backend's destructor calls CloseDown: it still has its output then.
    ~EffectsPerformance() override = default;

    virtual bool OpenOutput() = 0;
    // Stops every play and lets the output go.
    virtual void CloseOutput() = 0;
    virtual HRESULT Play(Segment& segment, DWORD repeats) = 0;
    virtual void StopSegment(Segment& segment) = 0;
    virtual void StopAll() = 0;

private:
    bool open_ = false;
};

} // namespace qzplat
