// CMP3Play: graph building, playing, stopping, rewinding, and the loop counting
// on each end-of-track event.
#include "sound/music.h"

#include "gfx/logs.h"

// Its fields start null and zero, so calls made before Init report the uninitialised state.
CMP3Play musicPlayer;

HRESULT CMP3Play::Init(HWND hwnd)
{
    loopsLeft = 0;
    notifyWindow = hwnd;
    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr)) {
        ErrorLogPrint("CMP3Play::Init(HWND hwnd): CoInitialize(NULL)に失敗しました\n");
        return hr;
    }
    // Set only after CoInitialize succeeds, so Uninit calls CoUninitialize only to match a
    // success.
    comInitialized = true;
    hr = BuildGraph();
    // A failed graph leaves initialized 0: Load and both Play forms then refuse, and the
    // interfaces already obtained stay for Cleanup.
    if (SUCCEEDED(hr))
        initialized = 1;
    return hr;
}

// A new graph with its three other interfaces and the event notification.
// The first failure is returned; what was obtained stays for Cleanup.
HRESULT CMP3Play::BuildGraph()
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<LPVOID*>(&graph));
    if (FAILED(hr))
        return hr;
    hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl));
    if (FAILED(hr))
        return hr;
    hr = graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&mediaEvent));
    if (FAILED(hr))
        return hr;
    hr = graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&mediaSeeking));
    if (FAILED(hr))
        return hr;
    // The window then receives kMusicEventMessage for the graph's events, and WndProc hands them
    // to HandleMediaEvent.
    return mediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(notifyWindow), kMusicEventMessage, 0);
}

HRESULT CMP3Play::Load(const char* filename)
{
    if (initialized == 0)
        return S_FALSE;
    // Each track gets a new graph: the old one is stopped, detached from the window and released
    // first.
    Cleanup();
    HRESULT hr = BuildGraph();
    if (FAILED(hr))
        return hr;
    WCHAR wide[MAX_PATH];
    // A null name, or one that fails to convert, becomes an empty wide string and is passed to
    // RenderFile as is.
    if (filename == nullptr || MultiByteToWideChar(CP_ACP, 0, filename, -1, wide, MAX_PATH) == 0)
        wide[0] = 0;
    return graph->RenderFile(wide, nullptr);
}

HRESULT CMP3Play::Play(const char* filename, int loopcount)
{
    if (initialized == 0) {
        ErrorLogPrint("CMP3Play::Play(const char* filename, int loopcount): "
                      "実行失敗。未初期化状態でPlayが呼び出されました。\n");
        return E_NOINTERFACE;
    }
    // Set before Load so the end events of the new track count against it.
    loopsLeft = loopcount;
    HRESULT hr = Load(filename);
    if (FAILED(hr)) {
        ErrorLogPrint("CMP3Play::Play(const char* filename, int loopcount): Load(%s)失敗\tエラーコード:%x\n",
                      filename != nullptr ? filename : "", static_cast<unsigned>(hr));
        return hr;
    }
    hr = Play();
    if (FAILED(hr))
        ErrorLogPrint("CMP3Play::Play(const char* filename, int loopcount): Play()失敗\tエラーコード:%x\n",
                      static_cast<unsigned>(hr));
    return hr;
}

HRESULT CMP3Play::Play()
{
    if (initialized == 0) {
        ErrorLogPrint("CMP3Play::Play(): 実行失敗。未初期化状態でPlayが呼び出されました。\n");
        return E_NOINTERFACE;
    }
    // A failed Load leaves no graph to run.
    if (mediaControl == nullptr)
        return E_POINTER;
    return mediaControl->Run();
}

HRESULT CMP3Play::Stop()
{
    if (initialized == 0) {
        ErrorLogPrint("CMP3Play::Stop(): 実行失敗。未初期化状態でStopが呼び出されました。\n");
        return E_NOINTERFACE;
    }
    if (mediaControl == nullptr)
        return E_POINTER;
    return mediaControl->Stop();
}

void CMP3Play::Rewind()
{
    if (mediaSeeking == nullptr)
        return;
    LONGLONG start = 0;
    // Seeks to the start only; the stop position stays as it was.
    mediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

void CMP3Play::Cleanup()
{
    if (mediaControl != nullptr)
        mediaControl->Stop();
    // No event message may arrive for a graph that is going away.
    if (mediaEvent != nullptr)
        mediaEvent->SetNotifyWindow(0, 0, 0);
    // The three interfaces queried from the graph are released before the graph itself.
    ComRelease(mediaControl);
    ComRelease(mediaEvent);
    ComRelease(mediaSeeking);
    ComRelease(graph);
}

void CMP3Play::Uninit()
{
    Cleanup();
    if (comInitialized) {
        CoUninitialize();
        comInitialized = false;
    }
}

void CMP3Play::HandleMediaEvent()
{
    if (mediaEvent == nullptr)
        return;
    for (;;) {
        long code;
        LONG_PTR param1, param2;
        // A zero timeout makes GetEvent fail as soon as the queue is empty, which ends the drain.
        if (FAILED(mediaEvent->GetEvent(&code, &param1, &param2, 0)))
            return;
        mediaEvent->FreeEventParams(code, param1, param2);
        // Worked example: Play(name, 3) sets loopsLeft 3; the first end drops it to 2 and replays,
        // the second to 1 and replays, the third stops, so the track plays three times. The method
        // returns after this event, leaving any later ones queued.
        if (code == EC_COMPLETE) {
            if (loopsLeft == 1) {
                if (FAILED(mediaControl->Stop()))
                    ErrorLogPrint("CMP3Play::HandleMediaEvent(): ループ数0による停止エラー\n");
            } else if (loopsLeft <= 0) {
                Rewind();
                if (FAILED(mediaControl->Run()))
                    ErrorLogPrint("CMP3Play::HandleMediaEvent(): 無限ループ再生エラー\n");
            } else {
                --loopsLeft;
                Rewind();
                if (FAILED(mediaControl->Run()))
                    ErrorLogPrint("CMP3Play::HandleMediaEvent(): ループ再生エラー\n");
            }
            return;
        }
        if (code == EC_USERABORT) {
            // Setting loopsLeft to 1 makes any later end event stop rather than replay.
            loopsLeft = 1;
            if (FAILED(mediaControl->Stop()))
                ErrorLogPrint("CMP3Play::HandleMediaEvent(): ユーザーによる中断時停止エラー\n");
            return;
        }
    }
}
