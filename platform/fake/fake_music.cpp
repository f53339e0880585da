// The fake filter graph: a track that plays on the virtual clock, stops where
// it is, rewinds, and at its end queues EC_COMPLETE and posts the notification.
#include "fake_audio_internal.h"

#include <unistd.h>

#include "fake_internal.h"
#include "filter_graph_base.h"
#include "platform_common.h"

namespace fake {

namespace {

// Length used for any rendered file that has no entry in Audio().trackLengths.
constexpr DWORD kDefaultTrackMs = 1000;

// The next scripted result of a queue, S_OK when it is empty.
HRESULT TakeResult(std::deque<HRESULT>& results)
{
    // An empty queue answers S_OK, so a test scripts only the failures it wants and every later
    // call succeeds.
    if (results.empty())
        return S_OK;
    const HRESULT hr = results.front();
    results.pop_front();
    return hr;
}

class FakeGraph;
// Graphs still alive, keyed by id; ids only grow, so the last entry is the newest graph.
std::map<int, FakeGraph*> liveGraphs;
std::vector<std::string> musicCalls;
int nextGraphId = 1;
int startsFromBeginning = 0;

class FakeGraph : public FilterGraphBase {
public:
    // Each graph registers itself here and unregisters in its destructor, which is what lets a
    // scheduled end find out whether its graph still exists.
    FakeGraph() : id_(nextGraphId++) { liveGraphs[id_] = this; }


    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override
    {
        file_ = WideFileToNative("", file);
        // Recorded before any check, so a render that fails still appears in MusicCalls.
        musicCalls.push_back("RenderFile " + file_);
        if (Audio().noAudioDevice)
            return VFW_E_NO_AUDIO_HARDWARE;
        if (access(file_.c_str(), R_OK) != 0)
            return HRESULT_FILE_NOT_FOUND;
        auto length = Audio().trackLengths.find(file_);
        lengthMs_ = length != Audio().trackLengths.end() ? length->second : kDefaultTrackMs;
        rendered_ = true;
        // A newly rendered track starts its own count of starts from the beginning.
        startsFromBeginning = 0;
        return S_OK;
    }

    HRESULT Run() override
    {
        musicCalls.push_back("Run");
        // A scripted failure returns before any state changes, so the graph stays as it was.
        if (const HRESULT hr = TakeResult(Audio().runResults); FAILED(hr))
            return hr;
        // Running a graph that has nothing rendered, or is already running, succeeds without
        // scheduling a second end.
        if (!rendered_ || running_)
            return S_OK;
        // A track left at its end (after ReachEnd, or a seek past the length) completes again at
        // once instead of playing; only a seek back lets it run.
        if (positionMs_ >= lengthMs_) {
            QueueEvent(EC_COMPLETE);
            return S_OK;
        }
        if (positionMs_ == 0)
            ++startsFromBeginning;
        running_ = true;
        Schedule();
        return S_OK;
    }
    HRESULT Stop() override
    {
        musicCalls.push_back("Stop");
        if (const HRESULT hr = TakeResult(Audio().stopResults); FAILED(hr))
            return hr;
        if (running_) {
            // Freezes the played time: started at 10000 with length 1000 and stopped at 10400
            // gives position 400; the bump of generation_ voids the end already scheduled.
            positionMs_ = std::min(Now() - startedAt_, lengthMs_);
            running_ = false;
            ++generation_;
        }
        return S_OK;
    }
    HRESULT GetState(LONG, OAFilterState* state) override
    {
        *state = running_ ? State_Running : State_Stopped;
        return S_OK;
    }

    HRESULT SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance) override
    {
        musicCalls.push_back("SetNotifyWindow " + std::to_string(hwnd) + " " + std::to_string(msg));
        return FilterGraphBase::SetNotifyWindow(hwnd, msg, instance);
    }

    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override
    {
        // Only absolute seeks that pass a current position are applied and recorded; any other
        // call succeeds and does nothing.
        if (current == nullptr || (currentFlags & AM_SEEKING_AbsolutePositioning) == 0)
            return S_OK;
        // Converts 100-ns units to ms, e.g. 5000000 gives 500, then clamps to the track length.
        const DWORD ms = static_cast<DWORD>(*current / 10000);
        musicCalls.push_back("SetPositions " + std::to_string(ms));
        positionMs_ = std::min(ms, lengthMs_);
        // A running graph is rescheduled from the new position; rewinding it to 0 counts as a
        // start from the beginning.
        if (running_) {
            if (positionMs_ == 0)
                ++startsFromBeginning;
            Schedule();
        }
        return S_OK;
    }
    HRESULT GetCurrentPosition(LONGLONG* current) override
    {
        *current = static_cast<LONGLONG>(running_ ? Now() - startedAt_ : positionMs_) * 10000;
        return S_OK;
    }

    void ReachEnd()
    {
        // Only a running graph ends; its position stays at the end, so a later Run completes at
        // once.
        if (!running_)
            return;
        running_ = false;
        positionMs_ = lengthMs_;
        ++generation_;
        QueueEvent(EC_COMPLETE);
    }
    void QueueEvent(long code) { events_.Post(code); }
    bool Running() const { return running_; }
    const std::string& File() const { return file_; }

private:
    ~FakeGraph() override
    {
        musicCalls.push_back("Release");
        Log("Release graph");
        // Erasing the entry keeps any pending end action from reaching the released graph.
        liveGraphs.erase(id_);
    }

    // The end of the track, on the virtual clock, unless the graph has been
    // stopped, moved or released by then.
    void Schedule()
    {
        // Backdating the start by the position makes the end land after the remaining time:
        // position 400, now 20000 and length 1000 give a start of 19600 and an end at 20600.
        startedAt_ = Now() - positionMs_;
        const int id = id_;
        const int generation = ++generation_;
        // The action captures id and generation, not the pointer, and ends the graph only if it is
        // still live and nothing has stopped or moved it since.
        At(startedAt_ + lengthMs_, [id, generation] {
            auto it = liveGraphs.find(id);
            if (it != liveGraphs.end() && it->second->generation_ == generation)
                it->second->ReachEnd();
        });
    }

    int id_;
    int generation_ = 0;
    std::string file_;
    bool rendered_ = false;
    bool running_ = false;
    DWORD lengthMs_ = 0;
    DWORD positionMs_ = 0;
    DWORD startedAt_ = 0;
};

FakeGraph* NewestGraph()
{
    // Null when no graph is live.
    return liveGraphs.empty() ? nullptr : liveGraphs.rbegin()->second;
}

} // namespace

IUnknown* NewFilterGraph() { return static_cast<IGraphBuilder*>(new FakeGraph); }

std::vector<std::string>& MusicCalls() { return musicCalls; }
int MusicStartsFromBeginning() { return startsFromBeginning; }

std::string MusicPlaying()
{
    // The first running graph in id order.
    for (auto& entry : liveGraphs)
        if (entry.second->Running())
            return entry.second->File();
    return "";
}

void MusicReachEnd()
{
    for (auto& entry : liveGraphs)
        entry.second->ReachEnd();
}

void MusicPostEvent(long code)
{
    // Does nothing when no graph is live.
    if (FakeGraph* g = NewestGraph())
        g->QueueEvent(code);
}

int LiveAudioObjects() { return LiveEffectObjects() + static_cast<int>(liveGraphs.size()); }

// Clears only the record and the start count; live graphs and the id counter are kept.
void ResetMusicState()
{
    musicCalls.clear();
    startsFromBeginning = 0;
}

} // namespace fake
