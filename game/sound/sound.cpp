// CSound: the set-up steps in their fixed order, playing effects as secondary
// segments, and the shutdown that stops everything before releasing it.
#include "sound/sound.h"

#include "gfx/logs.h"

namespace {

// The same channel count is passed to InitAudio and to each of the three CreateStandardAudioPath
// calls.
constexpr DWORD kPerformanceChannels = 64;
// Effects play on the second of the three audio paths.
constexpr int kEffectPath = 1;

} // namespace

CSound::CSound(HWND hwnd)
{
    // SetUp stops at the first step that fails. Setting initFailed makes SoundPlayWavMulti return
    // 0 without touching any interface. The destructor still releases whatever was created before
    // the failure.
    if (!SetUp(hwnd))
        initFailed = 1;
}

bool CSound::SetUp(HWND hwnd)
{
    if (FAILED(CoInitialize(nullptr))) {
        ErrorLogPrint("CSound:COMの初期化に失敗しました\n");
        return false;
    }
    // The destructor calls CoUninitialize only when this flag shows CoInitialize succeeded.
    comInitialized = true;
    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                                reinterpret_cast<LPVOID*>(&performance)))) {
        ErrorLogPrint("CSound:DirectMusic Performanceの初期化に失敗しました\n");
        // The out pointer is reset to null on failure, so the destructor skips Stop and CloseDown
        // on a performance that never came into being.
        performance = nullptr;
        return false;
    }
    // InitAudio must succeed before the audio paths below can be created from this performance.
    if (FAILED(performance->InitAudio(nullptr, nullptr, hwnd, DMUS_APATH_SHARED_STEREOPLUSREVERB, kPerformanceChannels,
                                      DMUS_AUDIOF_ALL, nullptr))) {
        ErrorLogPrint("DirectMusic InitAudioに失敗しました\n");
        return false;
    }
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                reinterpret_cast<LPVOID*>(&loader)))) {
        ErrorLogPrint("DirectMusic Loaderの初期化に失敗しました\n");
        loader = nullptr;
        return false;
    }
    // The search directory is set on the loader, so this step has to follow the loader's creation.
    if (!SetUpSearchDirectory())
        return false;
    for (int i = 0; i < 3; ++i) {
        if (FAILED(performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_3D, kPerformanceChannels, TRUE,
                                                        &audioPaths[i]))) {
            ErrorLogPrint(i == 0 ? "DirectMusic AudioPath0の初期化に失敗しました\n"
                                 : "DirectMusic AudioPath1の初期化に失敗しました\n");
            // Paths created before the failing index stay set and are released by the destructor.
            audioPaths[i] = nullptr;
            return false;
        }
    }
    return true;
}

// Relative file names are looked up under the working folder.
bool CSound::SetUpSearchDirectory()
{
    char dir[MAX_PATH];
    // GetCurrentDirectoryA returns 0 on failure, or the size it needs (more than MAX_PATH) when
    // the buffer is too small; both cases reject the setup.
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, dir);
    if (length == 0 || length > MAX_PATH)
        return false;
    WCHAR wide[MAX_PATH];
    // A length of -1 converts the terminator too; 0 means the conversion failed.
    if (MultiByteToWideChar(CP_ACP, 0, dir, -1, wide, MAX_PATH) == 0)
        return false;
    return SUCCEEDED(loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wide, FALSE));
}

int CSound::SoundPlayWavMulti(const char* filename, int loopcount)
{
    if (initFailed != 0)
        return 0;
    WCHAR wide[MAX_PATH];
    // A null or unconvertible name becomes an empty wide string, so the load below fails and the
    // call returns -1.
    if (filename == nullptr || MultiByteToWideChar(CP_ACP, 0, filename, -1, wide, MAX_PATH) == 0)
        wide[0] = 0;
    IDirectMusicSegment8* loaded = nullptr;
    const HRESULT hr = loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wide,
                                                  reinterpret_cast<void**>(&loaded));
    // The reference to the previous segment is given up whether or not this load succeeded; only
    // the newest segment is held.
    ComRelease(segment);
    if (FAILED(hr)) {
        ErrorLogPrint("SoundPlayWavMulti WAV file:%s 読み込み失敗しました\n", filename != nullptr ? filename : "");
        return -1;
    }
    segment = loaded;
    if (segment == nullptr)
        return 0;
    // 0xFFFFFFFF as the group bits applies auto-download to every track group of the segment.
    segment->SetParam(GUID_Enable_Auto_Download, 0xFFFFFFFF, 0, 0, nullptr);
    // SetRepeats counts plays after the first. A loopcount of 3 gives 2 repeats, which is three
    // plays; 0 or a negative count repeats without end.
    segment->SetRepeats(loopcount <= 0 ? DMUS_SEG_REPEAT_INFINITE : static_cast<DWORD>(loopcount - 1));
    // A secondary segment plays on top of the primary and of other secondaries, on the effect
    // path. The result of PlaySegmentEx is not checked, so 0 is returned either way.
    performance->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr,
                               audioPaths[kEffectPath]);
    return 0;
}

CSound::~CSound()
{
    if (performance != nullptr) {
        // Everything playing is stopped, then CloseDown runs, all before any interface is released
        // below.
        performance->Stop(nullptr, nullptr, 0, 0);
        if (segment != nullptr)
            performance->Stop(segment, nullptr, 0, 0);
        performance->Stop(nullptr, nullptr, 0, 0);
        performance->CloseDown();
    }
    for (IDirectMusicAudioPath8*& path : audioPaths)
        ComRelease(path);
    ComRelease(segment);
    ComRelease(loader);
    // The performance is released after the paths, segment and loader; CoUninitialize comes last,
    // once every interface is gone.
    ComRelease(performance);
    if (comInitialized)
        CoUninitialize();
}
