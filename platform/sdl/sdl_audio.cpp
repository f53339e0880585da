// Sound effects on SDL2_mixer: the performance is the mixer device, a WAV
// segment is a chunk cached by the loader, and each play takes a free channel
// (the channel count grows rather than a sound being dropped).
//
// The mix bus: the music (through the mixer's music hook) and every effect
// enter the mixer's 16-bit sum at a quarter of their level, 12 dB of headroom,
// so music and a pile of effects started in one frame add up without the sum
// saturating. The output stage (the mixer's post-mix hook) restores the level
// and runs a look-ahead peak limiter that keeps the result below -1 dBFS: what
// still adds up beyond that is turned down smoothly instead of being clipped.
#include "sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "music_objects.h"
#include "platform_common.h"
#include "sdl_limiter.h"
#include "sdl_volume.h"

namespace sdlplat {

namespace {

constexpr int kFirstChannelCount = 64;
int audioUsers = 0;

constexpr float kBusHeadroom = 0.25f;          // level of every source in the 16-bit sum

// What the device was opened with; the bus works on 16-bit samples only and
// leaves any other format alone.
int busChannels = 2;
bool busIs16Bit = false;

int PercentToMixer(int percent) { return (std::clamp(percent, 0, 100) * MIX_MAX_VOLUME + 50) / 100; }
int MixerToPercent(int volume) { return (volume * 100 + MIX_MAX_VOLUME / 2) / MIX_MAX_VOLUME; }

// Brings a loaded effect to the bus level.
void ScaleChunkToBus(Mix_Chunk* chunk)
{
    if (!busIs16Bit)
        return;
    int16_t* s = reinterpret_cast<int16_t*>(chunk->abuf);
    for (Uint32 i = 0; i < chunk->alen / 2; ++i)
        s[i] = static_cast<int16_t>(std::lround(s[i] * kBusHeadroom));
}

Limiter limiter;

void SDLCALL BusMusic(void*, Uint8* stream, int len)
{
    if (!busIs16Bit)
        return;
    // The mixer's own music level is the player's music volume here too.
    MusicRender(reinterpret_cast<int16_t*>(stream), len / (2 * busChannels), busChannels,
                kBusHeadroom * static_cast<float>(Mix_VolumeMusic(-1)) / MIX_MAX_VOLUME);
}

void SDLCALL BusOutput(void*, Uint8* stream, int len)
{
    limiter.Process(reinterpret_cast<int16_t*>(stream), len / (2 * busChannels), 1.0f / kBusHeadroom);
}

class SdlSegment : public qzplat::SegmentBase {
public:
    explicit SdlSegment(Mix_Chunk* chunk) : chunk_(chunk) {}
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
};

class SdlLoader : public qzplat::SegmentLoader {
protected:
    HRESULT LoadSegment(const std::string& file, qzplat::SegmentBase** segment) override
    {
        // Chunks are converted to the device's format, so one must be open.
        if (!AudioIsOpen())
            return DMUS_E_LOADER_FAILEDCREATE;
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (chunk == nullptr)
            return DMUS_E_LOADER_FAILEDOPEN;
        ScaleChunkToBus(chunk);
        *segment = new SdlSegment(chunk);
        return S_OK;
    }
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

class SdlPerformance : public qzplat::EffectsPerformance<SdlSegment> {
protected:
    ~SdlPerformance() override { CloseDown(); }
    bool OpenOutput() override { return AudioAcquire(); }
    void CloseOutput() override
    {
        Mix_HaltChannel(-1);
        AudioRelease();
    }
    HRESULT Play(SdlSegment& segment, DWORD repeats) override
    {
        // SDL_mixer's loops are extra plays too; -1 repeats for ever.
        const int loops = repeats == DMUS_SEG_REPEAT_INFINITE ? -1 : static_cast<int>(repeats);
        return PlayOnFreeChannel(segment.Chunk(), loops) >= 0 ? S_OK : E_FAIL;
    }
    void StopSegment(SdlSegment& segment) override { segment.HaltChannels(); }
    void StopAll() override { Mix_HaltChannel(-1); }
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
    Mix_AllocateChannels(kFirstChannelCount);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    busChannels = channels;
    busIs16Bit = format == AUDIO_S16SYS;
    if (busIs16Bit) {
        limiter.Reset(channels, rate);
        Mix_HookMusic(BusMusic, nullptr);
        Mix_SetPostMix(BusOutput, nullptr);
    }
    AudioApplyPlayerVolumes();
    audioUsers = 1;
    return true;
}

void AudioRelease()
{
    if (audioUsers == 0 || --audioUsers > 0)
        return;
    Mix_HaltChannel(-1);
    Mix_HookMusic(nullptr, nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioIsOpen() { return audioUsers > 0; }

// The mixer keeps both levels: the music's for the music hook, the master
// level for every effect channel, also those added later.
void AudioSetMusicVolume(int percent) { Mix_VolumeMusic(PercentToMixer(percent)); }
void AudioSetEffectsVolume(int percent) { Mix_MasterVolume(PercentToMixer(percent)); }
int AudioMusicVolume() { return MixerToPercent(Mix_VolumeMusic(-1)); }
int AudioEffectsVolume() { return MixerToPercent(Mix_MasterVolume(-1)); }

IUnknown* NewPerformance() { return static_cast<IDirectMusicPerformance8*>(new SdlPerformance); }
IUnknown* NewLoader() { return static_cast<IDirectMusicLoader8*>(new SdlLoader); }

} // namespace sdlplat
