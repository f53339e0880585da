// The fake DirectMusic: a performance that records every segment it starts, a
// loader that caches WAV files by name, and the failures a test switches on.
#include "fake_audio_internal.h"

#include <unistd.h>

#include "fake_internal.h"
#include "music_objects.h"
#include "platform_common.h"

namespace fake {

namespace {

// The failures and results a test switches on for the performance and loader; ResetInputAudio puts
// it back to its defaults.
AudioConfig audioConfig;
std::vector<std::string> audioCalls;
std::vector<SoundStart> soundsStarted;
// Counts only loads whose file passed the read check in LoadSegment; requests that fail to open
// are not counted.
int fileReads = 0;
// Counts every live Counted object, FakeSegment, FakeAudioPath and FakeLoader; ResetInputAudio
// leaves it alone, so objects still alive across a reset stay counted.
int liveAudio = 0;

// Counts itself while alive, so tests can see every object released.
template <class Base>
class Counted : public ComObjectOf<Base> {
public:
    // The count rises in the constructor and falls in the destructor, so it is zero again only
    // once every object has actually been destroyed.
    explicit Counted(const IID& iid) : ComObjectOf<Base>(iid) { ++liveAudio; }
    ~Counted() override { --liveAudio; }
};

class FakeSegment : public qzplat::SegmentBase {
public:
    // Keeps the path the loader was given, which PlaySegmentEx copies into each SoundStart and
    // Stop writes into its log line.
    explicit FakeSegment(std::string file) : file_(std::move(file)) { ++liveAudio; }
    ~FakeSegment() override { --liveAudio; }
    const std::string& File() const { return file_; }

private:
    std::string file_;
};

class FakeAudioPath : public qzplat::AudioPathObject {
public:
    // The index is the performance's running count of CreateStandardAudioPath calls, failed calls
    // included.
    explicit FakeAudioPath(int index) : index_(index) { ++liveAudio; }
    ~FakeAudioPath() override { --liveAudio; }
    int Index() const { return index_; }

private:
    int index_;
};

class FakeLoader : public qzplat::SegmentLoader {
public:
    FakeLoader() { ++liveAudio; }
    ~FakeLoader() override { --liveAudio; }
    HRESULT SetSearchDirectory(REFGUID guid, WCHAR* path, BOOL clear) override
    {
        // The base class handles the call first; if it fails, its result is returned and nothing
        // is logged.
        if (const HRESULT hr = SegmentLoader::SetSearchDirectory(guid, path, clear); FAILED(hr))
            return hr;
        // On success the directory the base now holds is logged, and the test's configured result
        // is returned, so a test can make a successful call look failed.
        audioCalls.push_back("SetSearchDirectory " + SearchDirectory());
        return Audio().searchDirectoryResult;
    }

protected:
    // Logs every load request, including those that later fail to open.
    void LoadAsked(const std::string& file) override { audioCalls.push_back("LoadObjectFromFile " + file); }
    HRESULT LoadSegment(const std::string& file, qzplat::SegmentBase** segment) override
    {
        // A missing or unreadable file gives DMUS_E_LOADER_FAILEDOPEN with no segment made and no
        // read counted.
        if (access(file.c_str(), R_OK) != 0)
            return DMUS_E_LOADER_FAILEDOPEN;
        ++fileReads;
        *segment = new FakeSegment(file);
        return S_OK;
    }
};

class FakePerformance : public Counted<IDirectMusicPerformance8> {
public:
    FakePerformance() : Counted(IID_IDirectMusicPerformance8) {}
    HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD pathType, DWORD channels, DWORD flags,
                      DMUS_AUDIOPARAMS*) override
    {
        // The call is logged before noAudioDevice is checked, so a failed InitAudio still shows in
        // AudioCalls.
        audioCalls.push_back("InitAudio " + std::to_string(pathType) + " " + std::to_string(channels) + " " +
                             std::to_string(flags));
        if (audioConfig.noAudioDevice)
            return DSERR_NODRIVER;
        open_ = true;
        return S_OK;
    }
    HRESULT CreateStandardAudioPath(DWORD type, DWORD channels, BOOL, IDirectMusicAudioPath** path) override
    {
        audioCalls.push_back("CreateStandardAudioPath " + std::to_string(type) + " " + std::to_string(channels));
        *path = nullptr;
        // The counter advances even when the call fails, so failingAudioPath counts attempts: with
        // failingAudioPath 1, the second call fails and the third path gets index 2.
        const int index = pathsMade_++;
        // Paths also fail before a successful InitAudio or after CloseDown, because open_ is false
        // then.
        if (!open_ || index == audioConfig.failingAudioPath)
            return DSERR_NODRIVER;
        *path = new FakeAudioPath(index);
        return S_OK;
    }
    HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD flags, LONGLONG, IDirectMusicSegmentState**,
                          IUnknown*, IUnknown* audioPath) override
    {
        // Only segments made by FakeLoader are accepted; any other source, or a closed
        // performance, gives E_INVALIDARG and records nothing.
        FakeSegment* segment = dynamic_cast<FakeSegment*>(source);
        if (!open_ || segment == nullptr)
            return E_INVALIDARG;
        DWORD repeats = 0;
        segment->GetRepeats(&repeats);
        FakeAudioPath* path = dynamic_cast<FakeAudioPath*>(audioPath);
        // The path index is -1 when no audio path was passed or it was not one this performance
        // made; the time comes from Now().
        soundsStarted.push_back({segment->File(), repeats, flags, path != nullptr ? path->Index() : -1, Now()});
        return S_OK;
    }
    HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override
    {
        FakeSegment* s = dynamic_cast<FakeSegment*>(segment);
        // A null segment, or one this fake did not make, is logged as stopping everything.
        audioCalls.push_back(s != nullptr ? "Stop segment " + s->File() : "Stop all");
        return S_OK;
    }
    HRESULT CloseDown() override
    {
        audioCalls.push_back("CloseDown");
        Log("CloseDown");
        // After this, plays and path creation fail until InitAudio succeeds again.
        open_ = false;
        return S_OK;
    }

private:
    bool open_ = false;
    int pathsMade_ = 0;
};

} // namespace

// The cast picks the IDirectMusicPerformance8 base before the conversion to IUnknown.
IUnknown* NewPerformance() { return static_cast<IDirectMusicPerformance8*>(new FakePerformance); }
IUnknown* NewLoader() { return static_cast<IDirectMusicLoader8*>(new FakeLoader); }

AudioConfig& Audio() { return audioConfig; }
std::vector<std::string>& AudioCalls() { return audioCalls; }
std::vector<SoundStart>& SoundsStarted() { return soundsStarted; }
int SoundFileReads() { return fileReads; }
int LiveEffectObjects() { return liveAudio; }

// Also clears the input and music state, so a single call resets every fake input and audio record
// for the next test.
void ResetInputAudio()
{
    ResetInputState();
    ResetMusicState();
    audioConfig = AudioConfig{};
    audioCalls.clear();
    soundsStarted.clear();
    fileReads = 0;
}

} // namespace fake
