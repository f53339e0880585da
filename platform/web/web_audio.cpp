// Sound effects and music on Web Audio. A WAV segment or an MP3 track is
// decoded by the browser (asynchronously: a play asked for before the decoding
// ends starts when it ends); each effect play is its own source, so none is
// dropped. A track that plays out queues EC_COMPLETE and posts the graph's
// notice to the window's queue, as the desktop's audio thread does.
#include <emscripten.h>

#include <deque>
#include <map>
#include <string>
#include <unistd.h>

#include "filter_graph_base.h"
#include "platform_common.h"
#include "web_internal.h"

// The page's side (web_glue.js, Module.qzAudio). Ids are the page's handles.
EM_JS(int, qz_audio_available, (), { return Module.qzAudio.available() ? 1 : 0; });
EM_JS(int, qz_audio_load, (const char* path), { return Module.qzAudio.load(UTF8ToString(path)); });
EM_JS(void, qz_audio_free, (int id), { Module.qzAudio.free(id); });
// repeats: extra plays after the first, -1 for ever.
EM_JS(void, qz_sound_play, (int id, int repeats), { Module.qzAudio.play(id, repeats); });
EM_JS(void, qz_sound_stop, (int id), { Module.qzAudio.stopSound(id); });
EM_JS(void, qz_sound_stop_all, (), { Module.qzAudio.stopAllSounds(); });
EM_JS(void, qz_music_run, (int id), { Module.qzAudio.musicRun(id); });
EM_JS(void, qz_music_stop, (int id), { Module.qzAudio.musicStop(id); });
EM_JS(void, qz_music_rewind, (int id), { Module.qzAudio.musicRewind(id); });

namespace webplat {

namespace {

class WebSegment : public ComObjectOf<IDirectMusicSegment8> {
public:
    explicit WebSegment(int id) : ComObjectOf(IID_IDirectMusicSegment8), id_(id) {}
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
    int Id() const { return id_; }

protected:
    ~WebSegment() override { qz_audio_free(id_); }

private:
    int id_;
    DWORD repeats_ = 0;
};

class WebAudioPath : public ComObjectOf<IDirectMusicAudioPath8> {
public:
    WebAudioPath() : ComObjectOf(IID_IDirectMusicAudioPath8) {}
    HRESULT Activate(BOOL) override { return S_OK; }
};

class WebLoader : public ComObjectOf<IDirectMusicLoader8> {
public:
    WebLoader() : ComObjectOf(IID_IDirectMusicLoader8) {}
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
            if (!qz_audio_available())
                return DMUS_E_LOADER_FAILEDCREATE;
            const int id = access(file.c_str(), R_OK) == 0 ? qz_audio_load(file.c_str()) : -1;
            if (id < 0)
                return DMUS_E_LOADER_FAILEDOPEN;
            cached = cache_.emplace(file, new WebSegment(id)).first;
        }
        cached->second->AddRef();
        *object = static_cast<IDirectMusicSegment8*>(cached->second);
        return S_OK;
    }

protected:
    ~WebLoader() override
    {
        for (auto& entry : cache_)
            entry.second->Release();
    }

private:
    std::string dir_;
    std::map<std::string, WebSegment*> cache_;
};

class WebPerformance : public ComObjectOf<IDirectMusicPerformance8> {
public:
    WebPerformance() : ComObjectOf(IID_IDirectMusicPerformance8) {}
    HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD, DWORD, DWORD, DMUS_AUDIOPARAMS*) override
    {
        if (!qz_audio_available())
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
        *path = new WebAudioPath;
        return S_OK;
    }
    HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD, LONGLONG, IDirectMusicSegmentState**, IUnknown*,
                          IUnknown*) override
    {
        WebSegment* segment = dynamic_cast<WebSegment*>(source);
        if (!open_ || segment == nullptr)
            return E_INVALIDARG;
        DWORD repeats = 0;
        segment->GetRepeats(&repeats);
        qz_sound_play(segment->Id(), repeats == DMUS_SEG_REPEAT_INFINITE ? -1 : static_cast<int>(repeats & 0x7FFFFFFF));
        return S_OK;
    }
    HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override
    {
        if (!open_)
            return S_OK;
        if (segment == nullptr)
            qz_sound_stop_all();
        else if (WebSegment* s = dynamic_cast<WebSegment*>(segment))
            qz_sound_stop(s->Id());
        return S_OK;
    }
    HRESULT CloseDown() override
    {
        if (open_) {
            qz_sound_stop_all();
            open_ = false;
        }
        return S_OK;
    }

protected:
    ~WebPerformance() override { CloseDown(); }

private:
    bool open_ = false;
};

class WebGraph;
std::map<int, WebGraph*> graphs; // by the page's track id

class WebGraph : public FilterGraphBase {
public:
    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override
    {
        if (id_ >= 0)
            return VFW_E_WRONG_STATE;
        const std::string path = WideFileToNative("", file);
        if (access(path.c_str(), R_OK) != 0)
            return HRESULT_FILE_NOT_FOUND;
        if (!qz_audio_available())
            return VFW_E_NO_AUDIO_HARDWARE;
        id_ = qz_audio_load(path.c_str());
        if (id_ < 0)
            return VFW_E_UNSUPPORTED_STREAM;
        graphs[id_] = this;
        return S_OK;
    }
    HRESULT Run() override
    {
        if (id_ < 0 || running_)
            return S_OK;
        running_ = true;
        qz_music_run(id_);
        return S_OK;
    }
    HRESULT Pause() override { return Stop(); }
    HRESULT Stop() override
    {
        // Stopped where it is: Run goes on from there.
        if (running_ && id_ >= 0)
            qz_music_stop(id_);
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
        if (id_ >= 0)
            qz_music_rewind(id_);
        return S_OK;
    }
    HRESULT GetCurrentPosition(LONGLONG* current) override
    {
        *current = 0;
        return E_NOTIMPL;
    }

    void TrackEnded()
    {
        running_ = false;
        events_.push_back(EC_COMPLETE);
        if (notifyWindow_ != nullptr)
            PostMessageA(notifyWindow_, notifyMessage_, 0, instance_);
    }

private:
    ~WebGraph() override
    {
        if (id_ >= 0) {
            graphs.erase(id_);
            qz_music_stop(id_);
            qz_audio_free(id_);
        }
    }

    int id_ = -1;
    bool running_ = false;
    std::deque<long> events_;
    HWND notifyWindow_ = nullptr;
    UINT notifyMessage_ = 0;
    LONG_PTR instance_ = 0;
};

} // namespace

IUnknown* NewPerformance() { return static_cast<IDirectMusicPerformance8*>(new WebPerformance); }
IUnknown* NewLoader() { return static_cast<IDirectMusicLoader8*>(new WebLoader); }
IUnknown* NewFilterGraph() { return static_cast<IGraphBuilder*>(new WebGraph); }

} // namespace webplat

// The page calls this when a track has played to its end (not when stopped).
extern "C" EMSCRIPTEN_KEEPALIVE void qz_music_ended(int id)
{
    auto graph = webplat::graphs.find(id);
    if (graph != webplat::graphs.end())
        graph->second->TrackEnded();
}

namespace {

HRESULT MakeObject(REFCLSID clsid, IUnknown** created)
{
    if (clsid == CLSID_DirectMusicPerformance)
        *created = webplat::NewPerformance();
    else if (clsid == CLSID_DirectMusicLoader)
        *created = webplat::NewLoader();
    else if (clsid == CLSID_FilterGraph)
        *created = webplat::NewFilterGraph();
    else
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

} // namespace

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    return PlatformCreateInstance(clsid, outer, iid, object, MakeObject);
}
