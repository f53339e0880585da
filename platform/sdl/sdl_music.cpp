// Music on SDL2_mixer: a filter graph holds one Mix_Music. Running it plays the
// track once; the mixer's finished hook, on the audio thread, queues
// EC_COMPLETE and posts the graph's notification to the window's queue.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <unistd.h>

#include "filter_graph_base.h"
#include "platform_common.h"
#include "sdl_audio.h"

namespace sdlplat {

namespace {

class SdlGraph;

// The graph whose track is in the mixer, guarded against the audio thread.
std::mutex graphMutex;
SdlGraph* currentGraph = nullptr;
SDL_threadID mainThread = 0;

void OnMusicFinished();

class SdlGraph : public FilterGraphBase {
public:

    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override
    {
        if (music_ != nullptr)
            return VFW_E_WRONG_STATE;
        const std::string path = WideFileToNative("", file);
        if (access(path.c_str(), R_OK) != 0)
            return HRESULT_FILE_NOT_FOUND;
        if (!audioHeld_) {
            if (!AudioAcquire())
                return VFW_E_NO_AUDIO_HARDWARE;
            audioHeld_ = true;
            InstallHook();
        }
        music_ = Mix_LoadMUS(path.c_str());
        return music_ != nullptr ? S_OK : VFW_E_UNSUPPORTED_STREAM;
    }

    HRESULT Run() override
    {
        if (music_ == nullptr || running_)
            return S_OK;
        {
            std::lock_guard<std::mutex> lock(graphMutex);
            currentGraph = this;
        }
        running_ = true;
        // Resumed either way: a pause left by an earlier graph must not keep
        // the new track silent.
        const bool resume = paused_ && Mix_PlayingMusic();
        Mix_ResumeMusic();
        paused_ = false;
        if (!resume && Mix_PlayMusic(music_, 1) != 0) {
            running_ = false;
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT Pause() override { return Stop(); }
    HRESULT Stop() override
    {
        // Stopped where it is: Run goes on from there.
        if (running_ && IsInMixer()) {
            Mix_PauseMusic();
            paused_ = true;
        }
        running_ = false;
        return S_OK;
    }
    HRESULT GetState(LONG, OAFilterState* state) override
    {
        *state = running_ ? State_Running : State_Stopped;
        return S_OK;
    }

    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long) override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        if (events_.empty())
            return E_ABORT;
        *code = events_.front();
        *param1 = 0;
        *param2 = 0;
        events_.pop_front();
        return S_OK;
    }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance) override
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        notifyWindow_ = reinterpret_cast<HWND>(hwnd);
        notifyMessage_ = static_cast<UINT>(msg);
        instance_ = instance;
        return S_OK;
    }

    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override
    {
        if (current == nullptr || (currentFlags & AM_SEEKING_AbsolutePositioning) == 0)
            return S_OK;
        if (*current != 0)
            return E_NOTIMPL;
        if (IsInMixer() && Mix_PlayingMusic()) {
            Mix_RewindMusic();
        } else {
            // Ended or never started: the next Run starts from the beginning.
            paused_ = false;
        }
        return S_OK;
    }
    HRESULT GetCurrentPosition(LONGLONG* current) override
    {
        *current = 0;
        return E_NOTIMPL;
    }

    // On the audio thread, with graphMutex held.
    void TrackEnded()
    {
        running_ = false;
        paused_ = false;
        events_.push_back(EC_COMPLETE);
        if (notifyWindow_ != nullptr)
            PostMessageA(notifyWindow_, notifyMessage_, 0, instance_);
    }

private:
    ~SdlGraph() override
    {
        // Forget the graph first: the halt below calls the finished hook at
        // once, and a graph being torn down must post nothing.
        bool inMixer;
        {
            std::lock_guard<std::mutex> lock(graphMutex);
            inMixer = currentGraph == this;
            if (inMixer)
                currentGraph = nullptr;
            notifyWindow_ = nullptr;
        }
        if (music_ != nullptr) {
            if (inMixer)
                Mix_HaltMusic();
            Mix_FreeMusic(music_);
        }
        if (audioHeld_)
            AudioRelease();
    }

    bool IsInMixer()
    {
        std::lock_guard<std::mutex> lock(graphMutex);
        return currentGraph == this;
    }

    // Set again with every opening of the device: cheap, and it does not
    // depend on whether closing the mixer forgets the hook.
    static void InstallHook()
    {
        mainThread = SDL_ThreadID();
        Mix_HookMusicFinished(OnMusicFinished);
    }

    Mix_Music* music_ = nullptr;
    bool audioHeld_ = false;
    std::atomic<bool> running_{false};
    bool paused_ = false;
    std::deque<long> events_;
    HWND notifyWindow_ = nullptr;
    UINT notifyMessage_ = 0;
    LONG_PTR instance_ = 0;
};

// SDL_mixer calls this on the audio thread when a track plays out, and on the
// caller's thread inside Mix_HaltMusic: only the first is an end of track.
void OnMusicFinished()
{
    if (SDL_ThreadID() == mainThread)
        return;
    std::lock_guard<std::mutex> lock(graphMutex);
    if (currentGraph != nullptr)
        currentGraph->TrackEnded();
}

} // namespace

IUnknown* NewFilterGraph() { return static_cast<IGraphBuilder*>(new SdlGraph); }

} // namespace sdlplat
