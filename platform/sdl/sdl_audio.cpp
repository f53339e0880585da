// Sound effects on SDL2_mixer: the performance is the mixer device, a WAV
// segment is a chunk cached by the loader, and each play takes a free channel
// (the channel count grows rather than a sound being dropped).
#include "sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>

#include "platform_common.h"
#include "sdl_volume.h"

namespace sdlplat {

namespace {

constexpr int kFirstChannelCount = 64;
int audioUsers = 0;

class SdlSegment : public ComObjectOf<IDirectMusicSegment8> {
public:
    explicit SdlSegment(Mix_Chunk* chunk) : ComObjectOf(IID_IDirectMusicSegment8), chunk_(chunk) {}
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
    Mix_Chunk* Chunk() const { return chunk_; }

    // Channels still playing this chunk must let go of it before it is freed.
    void HaltChannels()
    {
        if (!AudioIsOpen())
            return;
        const int channels = Mix_AllocateChannels(-1);
        for (int i = 0; i < channels; ++i)
            if (Mix_GetChunk(i) == chunk_)
                Mix_HaltChannel(i);
    }

protected:
    ~SdlSegment() override
    {
        HaltChannels();
        Mix_FreeChunk(chunk_);
    }

private:
    Mix_Chunk* chunk_;
    DWORD repeats_ = 0;
};

class SdlAudioPath : public ComObjectOf<IDirectMusicAudioPath8> {
public:
    SdlAudioPath() : ComObjectOf(IID_IDirectMusicAudioPath8) {}
    HRESULT Activate(BOOL) override { return S_OK; }
};

class SdlLoader : public ComObjectOf<IDirectMusicLoader8> {
public:
    SdlLoader() : ComObjectOf(IID_IDirectMusicLoader8) {}
    HRESULT SetSearchDirectory(REFGUID, WCHAR* path, BOOL) override
    {
        char dir[4 * MAX_PATH];
        if (path == nullptr || WideCharToMultiByte(CP_ACP, 0, path, -1, dir, sizeof dir, nullptr, nullptr) == 0)
            return E_INVALIDARG;
        dir_ = dir;
        return S_OK;
    }
    HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, WCHAR* fileName, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (classId != CLSID_DirectMusicSegment || iid != IID_IDirectMusicSegment8)
            return E_NOINTERFACE;
        const std::string file = WideFileToNative(dir_, fileName);
        auto cached = cache_.find(file);
        if (cached == cache_.end()) {
            // Chunks are converted to the device's format, so one must be open.
            if (!AudioIsOpen())
                return DMUS_E_LOADER_FAILEDCREATE;
            Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
            if (chunk == nullptr)
                return DMUS_E_LOADER_FAILEDOPEN;
            cached = cache_.emplace(file, new SdlSegment(chunk)).first;
        }
        cached->second->AddRef();
        *object = static_cast<IDirectMusicSegment8*>(cached->second);
        return S_OK;
    }

protected:
    ~SdlLoader() override
    {
        for (auto& entry : cache_)
            entry.second->Release();
    }

private:
    std::string dir_;
    std::map<std::string, SdlSegment*> cache_;
};

// Starts chunk on a free channel, adding channels when all are busy.
int PlayOnFreeChannel(Mix_Chunk* chunk, int loops)
{
    int channel = Mix_PlayChannel(-1, chunk, loops);
    if (channel >= 0)
        return channel;
    const int count = Mix_AllocateChannels(-1);
    Mix_AllocateChannels(count * 2);
    return Mix_PlayChannel(-1, chunk, loops);
}

class SdlPerformance : public ComObjectOf<IDirectMusicPerformance8> {
public:
    SdlPerformance() : ComObjectOf(IID_IDirectMusicPerformance8) {}
    HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD, DWORD, DWORD, DMUS_AUDIOPARAMS*) override
    {
        if (open_)
            return S_OK;
        if (!AudioAcquire())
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
        *path = new SdlAudioPath;
        return S_OK;
    }
    HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD, LONGLONG, IDirectMusicSegmentState**, IUnknown*,
                          IUnknown*) override
    {
        SdlSegment* segment = dynamic_cast<SdlSegment*>(source);
        if (!open_ || segment == nullptr)
            return E_INVALIDARG;
        DWORD repeats = 0;
        segment->GetRepeats(&repeats);
        // SDL_mixer's loops are extra plays too; -1 repeats for ever.
        const int loops = repeats == DMUS_SEG_REPEAT_INFINITE ? -1 : static_cast<int>(repeats);
        return PlayOnFreeChannel(segment->Chunk(), loops) >= 0 ? S_OK : E_FAIL;
    }
    HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override
    {
        if (!open_)
            return S_OK;
        if (segment == nullptr)
            Mix_HaltChannel(-1);
        else if (SdlSegment* s = dynamic_cast<SdlSegment*>(segment))
            s->HaltChannels();
        return S_OK;
    }
    HRESULT CloseDown() override
    {
        if (open_) {
            Mix_HaltChannel(-1);
            open_ = false;
            AudioRelease();
        }
        return S_OK;
    }

protected:
    ~SdlPerformance() override { CloseDown(); }

private:
    bool open_ = false;
};

} // namespace

bool AudioAcquire()
{
    if (audioUsers > 0) {
        ++audioUsers;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(kFirstChannelCount);
    AudioApplyPlayerVolumes();
    audioUsers = 1;
    return true;
}

void AudioRelease()
{
    if (audioUsers == 0 || --audioUsers > 0)
        return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioIsOpen() { return audioUsers > 0; }

IUnknown* NewPerformance() { return static_cast<IDirectMusicPerformance8*>(new SdlPerformance); }
IUnknown* NewLoader() { return static_cast<IDirectMusicLoader8*>(new SdlLoader); }

} // namespace sdlplat
