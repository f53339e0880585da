// Music on the mixer's music hook: a filter graph holds one track, decoded
// while it plays (MP3 through libmpg123, which drops the encoder's delay and
// padding; other formats loaded whole by the mixer). Running the graph plays
// the track once and reports EC_COMPLETE through the window's queue.
//
// Gapless repeats: the game repeats a track by answering EC_COMPLETE with a
// rewind and a run, and ends it by answering with a stop. An answer that only
// arrived after the last sample had been heard would leave a gap at every seam
// (the round trip through the message queue and the next frame). So the end is
// announced one look-ahead early, while the last part of the track still
// plays, and the answer that the game gives right after taking that event
// from the queue is carried out at the exact end sample: a rewind continues
// with the first sample of the next pass inside the same mixer buffer, a stop
// lets the track play out and stop there. Every other call acts at once, as
// before. An answer that comes too late finds the track stopped at its end and
// restarts it from there.
#include <SDL.h>
#include <SDL_mixer.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "filter_graph_base.h"
#include "platform_common.h"
#include "sdl_audio.h"

namespace sdlplat {

namespace {

// How long before its end a track announces it: room for the message loop to
// answer (a frame or two; on a loaded two-core machine the game was once seen
// taking over 250 ms) plus one mixer buffer.
constexpr int kEndNoticeMs = 500;

// One pass of a track in the device's format: interleaved 16-bit samples with
// the device's channel count and rate.
class TrackSource {
public:
    virtual ~TrackSource() = default;
    // Fills up to frames frames; fewer only at the end of the track.
    virtual int Read(int16_t* out, int frames) = 0;
    virtual void Rewind() = 0;
    // Frames in one pass, or -1 when the file does not say.
    virtual long long Frames() const = 0;
};

// A file the mixer decodes whole (WAV and the like: short, cheap to load).
class ChunkSource : public TrackSource {
public:
    ChunkSource(Mix_Chunk* chunk, int channels) : chunk_(chunk), channels_(channels) {}
    ~ChunkSource() override { Mix_FreeChunk(chunk_); }
    int Read(int16_t* out, int frames) override
    {
        const long long left = Frames() - pos_;
        const int n = static_cast<int>(std::min<long long>(frames, left));
        std::memcpy(out, chunk_->abuf + pos_ * channels_ * 2, static_cast<size_t>(n) * channels_ * 2);
        pos_ += n;
        return n;
    }
    void Rewind() override { pos_ = 0; }
    long long Frames() const override { return chunk_->alen / (channels_ * 2); }

private:
    Mix_Chunk* chunk_;
    int channels_;
    long long pos_ = 0;
};

// An MP3 decoded as it plays. libmpg123 reads the encoder's delay and padding
// from the Info frame and leaves them out (gapless), so a pass holds exactly
// the samples that were encoded; a stream converts them to the device's
// format when the file's rate or channel count differ.
class Mp3Source : public TrackSource {
public:
    static std::unique_ptr<Mp3Source> Open(const std::string& path, int deviceRate, int deviceChannels)
    {
        static const bool initialised = mpg123_init() == MPG123_OK;
        if (!initialised)
            return nullptr;
        std::unique_ptr<Mp3Source> s(new Mp3Source);
        s->handle_ = mpg123_new(nullptr, nullptr);
        if (s->handle_ == nullptr)
            return nullptr;
        mpg123_param(s->handle_, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
        mpg123_format_none(s->handle_);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(s->handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_open(s->handle_, path.c_str()) != MPG123_OK ||
            mpg123_getformat(s->handle_, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16)
            return nullptr;
        s->channels_ = channels;
        s->deviceChannels_ = deviceChannels;
        if (rate != deviceRate || channels != deviceChannels) {
            s->stream_ = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), static_cast<int>(rate),
                                            AUDIO_S16SYS, static_cast<Uint8>(deviceChannels), deviceRate);
            if (s->stream_ == nullptr)
                return nullptr;
        }
        const off_t length = mpg123_length(s->handle_);
        s->frames_ = length > 0 ? static_cast<long long>(length) * deviceRate / rate : -1;
        return s;
    }
    ~Mp3Source() override
    {
        if (stream_ != nullptr)
            SDL_FreeAudioStream(stream_);
        if (handle_ != nullptr) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }
    int Read(int16_t* out, int frames) override
    {
        if (stream_ == nullptr)
            return Decode(out, frames);
        const int bytes = frames * deviceChannels_ * 2;
        while (!drained_ && SDL_AudioStreamAvailable(stream_) < bytes) {
            int16_t buffer[4096];
            const int got = Decode(buffer, static_cast<int>(sizeof buffer / 2 / channels_));
            if (got > 0)
                SDL_AudioStreamPut(stream_, buffer, got * channels_ * 2);
            else {
                SDL_AudioStreamFlush(stream_);
                drained_ = true;
            }
        }
        const int got = SDL_AudioStreamGet(stream_, out, bytes);
        return got > 0 ? got / (deviceChannels_ * 2) : 0;
    }
    void Rewind() override
    {
        mpg123_seek(handle_, 0, SEEK_SET);
        if (stream_ != nullptr)
            SDL_AudioStreamClear(stream_);
        drained_ = false;
    }
    long long Frames() const override { return frames_; }

private:
    Mp3Source() = default;
    // Frames in the file's own format; fewer than asked only at the end.
    int Decode(int16_t* out, int frames)
    {
        size_t filled = 0;
        const size_t want = static_cast<size_t>(frames) * channels_ * 2;
        while (filled < want) {
            size_t done = 0;
            const int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + filled, want - filled, &done);
            filled += done;
            if (r == MPG123_NEW_FORMAT)
                continue;
            if (r != MPG123_OK)
                break;
        }
        return static_cast<int>(filled / (channels_ * 2));
    }

    mpg123_handle* handle_ = nullptr;
    SDL_AudioStream* stream_ = nullptr;
    int channels_ = 2, deviceChannels_ = 2;
    long long frames_ = -1;
    bool drained_ = false;
};

bool LooksLikeMp3(const std::string& path)
{
    unsigned char head[3] = {0, 0, 0};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == 3 && (std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0));
}

class SdlGraph;

// The graph whose track the mixer plays, and everything the audio thread
// touches, guarded by this lock. The main thread makes no mixer call while
// holding it (the mixer calls MusicRender with its own lock held).
std::mutex graphMutex;
SdlGraph* currentGraph = nullptr;

class SdlGraph : public RewindOnlyGraph {
public:
    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override
    {
        if (source_ != nullptr)
            return VFW_E_WRONG_STATE;
        const std::string path = WideFileToNative("", file);
        if (access(path.c_str(), R_OK) != 0)
            return HRESULT_FILE_NOT_FOUND;
        if (!audioHeld_) {
            if (!AudioAcquire())
                return VFW_E_NO_AUDIO_HARDWARE;
            audioHeld_ = true;
        }
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        std::unique_ptr<TrackSource> source;
        if (LooksLikeMp3(path)) {
            source = Mp3Source::Open(path, rate, channels);
        } else if (Mix_Chunk* chunk = Mix_LoadWAV(path.c_str())) {
            source.reset(new ChunkSource(chunk, channels));
        }
        if (source == nullptr)
            return VFW_E_UNSUPPORTED_STREAM;
        noticeFrames_ = static_cast<long long>(rate) * kEndNoticeMs / 1000;
        std::lock_guard<std::mutex> lock(graphMutex);
        source_ = std::move(source);
        return S_OK;
    }

    HRESULT Run() override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        if (source_ == nullptr)
            return S_OK;
        currentGraph = this;
        if (!playing_) {
            // A track that played out starts again from its beginning.
            if (ended_)
                RewindLocked();
            playing_ = true;
        }
        return S_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        if (answerDue_ && playing_) {
            // The answer to an early end notice: play out, then stop.
            answerDue_ = false;
            atEnd_ = AtEnd::Stop;
            return S_OK;
        }
        // Stopped where it is: Run goes on from there.
        answerDue_ = false;
        playing_ = false;
        return S_OK;
    }
    HRESULT GetState(LONG, OAFilterState* state) override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        *state = playing_ && atEnd_ != AtEnd::Stop ? State_Running : State_Stopped;
        return S_OK;
    }

    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long) override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        for (;;) {
            if (const HRESULT hr = events_.Take(code, param1, param2); hr != S_OK)
                return hr;
            // An early end notice taken while the track stands stopped short
            // of its end (the game paused between the notice and its answer):
            // answered now, a rewind and run would play the track in the
            // pause and skip the rest of this pass. It is held instead: the
            // notice goes out again as soon as the track runs on.
            if (*code == EC_COMPLETE && !playing_ && noticed_ && !ended_) {
                noticed_ = false;
                continue;
            }
            break;
        }
        // Taken before the end was heard: what the caller does next decides
        // what happens at the end.
        answerDue_ = *code == EC_COMPLETE && playing_ && noticed_;
        return S_OK;
    }
    HRESULT SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance) override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        events_.SetNotifyWindow(hwnd, msg, instance);
        return S_OK;
    }

    HRESULT Rewind() override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        if (answerDue_ && playing_) {
            // The answer to an early end notice: the next pass follows the
            // last sample of this one.
            answerDue_ = false;
            atEnd_ = AtEnd::Repeat;
            return S_OK;
        }
        answerDue_ = false;
        RewindLocked();
        return S_OK;
    }

    // On the audio thread, with graphMutex held: adds the next frames of the
    // track, scaled by gain, to out.
    void Render(int16_t* out, int frames, int channels, float gain)
    {
        int16_t buffer[2048];
        const int chunkFrames = static_cast<int>(sizeof buffer / 2) / channels;
        while (frames > 0 && playing_) {
            const long long length = source_->Frames();
            if (!noticed_ && length >= 0 && length - pos_ <= noticeFrames_)
                NoticeEnd();
            const int want = std::min(frames, chunkFrames);
            const int got = source_->Read(buffer, want);
            for (int i = 0; i < got * channels; ++i) {
                const int v = out[i] + static_cast<int>(buffer[i] * gain);
                out[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
            }
            out += got * channels;
            frames -= got;
            pos_ += got;
            if (got == want)
                continue;
            // The end of the pass.
            if (!noticed_)
                NoticeEnd();
            if (atEnd_ == AtEnd::Repeat) {
                RewindLocked();
                continue;
            }
            // Stopped by its answer, or no answer yet: the track waits at its end.
            playing_ = false;
            ended_ = true;
            answerDue_ = false;
            atEnd_ = AtEnd::Nothing;
        }
    }
    bool Playing() const { return playing_; }

private:
    enum class AtEnd { Nothing, Repeat, Stop };

    ~SdlGraph() override
    {
        {
            std::lock_guard<std::mutex> lock(graphMutex);
            if (currentGraph == this)
                currentGraph = nullptr;
        }
        source_.reset();
        if (audioHeld_)
            AudioRelease();
    }

    void RewindLocked()
    {
        if (source_ != nullptr)
            source_->Rewind();
        pos_ = 0;
        noticed_ = false;
        ended_ = false;
        atEnd_ = AtEnd::Nothing;
    }

    void NoticeEnd()
    {
        noticed_ = true;
        events_.Post(EC_COMPLETE);
    }

    std::unique_ptr<TrackSource> source_;
    bool audioHeld_ = false;
    long long noticeFrames_ = 0;
    // Guarded by graphMutex from here on.
    bool playing_ = false;
    bool ended_ = false;     // played out; Run starts again from the top
    bool noticed_ = false;   // this pass's EC_COMPLETE went out
    bool answerDue_ = false; // the caller has just taken that EC_COMPLETE
    AtEnd atEnd_ = AtEnd::Nothing;
    long long pos_ = 0;      // frames played of this pass
};

} // namespace

void MusicRender(int16_t* out, int frames, int channels, float gain)
{
    std::lock_guard<std::mutex> lock(graphMutex);
    if (currentGraph != nullptr)
        currentGraph->Render(out, frames, channels, gain);
}

bool MusicIsPlaying()
{
    std::lock_guard<std::mutex> lock(graphMutex);
    return currentGraph != nullptr && currentGraph->Playing();
}

IUnknown* NewFilterGraph() { return static_cast<IGraphBuilder*>(new SdlGraph); }

} // namespace sdlplat
