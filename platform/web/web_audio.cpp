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
#include "music_objects.h"
#include "wav_check.h"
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

class WebSegment : public qzplat::SegmentBase {
public:
    explicit WebSegment(int id) : id_(id) {}
    int Id() const { return id_; }

protected:
    ~WebSegment() override { qz_audio_free(id_); }

private:
    int id_;
};

class WebLoader : public qzplat::SegmentLoader {
protected:
    HRESULT LoadSegment(const std::string& file, qzplat::SegmentBase** segment) override
    {
        if (!qz_audio_available())
            return DMUS_E_LOADER_FAILEDCREATE;
        // The page decodes later: a file it could not decode fails now, as
        // on the desktop, rather than playing as silence.
        const bool loadable = access(file.c_str(), R_OK) == 0 && qzplat::SoundFileDecodable(file);
        const int id = loadable ? qz_audio_load(file.c_str()) : -1;
        if (id < 0)
            return DMUS_E_LOADER_FAILEDOPEN;
        *segment = new WebSegment(id);
        return S_OK;
    }
};

class WebPerformance : public qzplat::EffectsPerformance<WebSegment> {
protected:
    ~WebPerformance() override { CloseDown(); }
    bool OpenOutput() override { return qz_audio_available() != 0; }
    void CloseOutput() override { qz_sound_stop_all(); }
    HRESULT Play(WebSegment& segment, DWORD repeats) override
    {
        qz_sound_play(segment.Id(), repeats == DMUS_SEG_REPEAT_INFINITE ? -1 : static_cast<int>(repeats & 0x7FFFFFFF));
        return S_OK;
    }
    void StopSegment(WebSegment& segment) override { qz_sound_stop(segment.Id()); }
    void StopAll() override { qz_sound_stop_all(); }
};

class WebGraph;
std::map<int, WebGraph*> graphs; // by the page's track id

class WebGraph : public RewindOnlyGraph {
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
        if (!qzplat::SoundFileDecodable(path))
            return VFW_E_UNSUPPORTED_STREAM;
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
    HRESULT Rewind() override
    {
        if (id_ >= 0)
            qz_music_rewind(id_);
        return S_OK;
    }

    void TrackEnded()
    {
        running_ = false;
        events_.Post(EC_COMPLETE);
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

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    static const AudioClasses classes = {webplat::NewPerformance, webplat::NewLoader, webplat::NewFilterGraph};
    return PlatformCreateInstance(clsid, outer, iid, object, classes);
}
