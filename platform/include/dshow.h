// The subset of DirectShow that the music player uses, declared by us: a filter
// graph that renders one file, runs, stops, seeks and reports its events to a
// window as a posted message.
#pragma once

#include "com.h"
// Wide-string file names and their conversion live with the sound declarations.
#include "dmusic8.h"

typedef intptr_t LONG_PTR;
typedef LONG_PTR OAHWND;
typedef long OAEVENT;
typedef long OAFilterState;

// ---- Results ------------------------------------------------------------------------
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216L)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218L)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265L)
#define VFW_E_NO_AUDIO_HARDWARE ((HRESULT)0x80040256L)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227L)
#define HRESULT_FILE_NOT_FOUND ((HRESULT)0x80070002L)

// ---- Events and seeking ---------------------------------------------------------------
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1

#define State_Stopped 0
#define State_Paused 1
#define State_Running 2

// ---- Identifiers ------------------------------------------------------------------------
inline const CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline const IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline const IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline const IID IID_IMediaEventEx = {0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline const IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};

// ---- Interfaces ---------------------------------------------------------------------------
struct IGraphBuilder : IUnknown {
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

struct IMediaEventEx : IUnknown {
    // E_ABORT when no event arrives within the time-out.
    virtual HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs) = 0;
    virtual HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) = 0;
    // Each queued event posts msg (wParam 0, lParam instance) to hwnd; hwnd 0 stops it.
    virtual HRESULT SetNotifyWindow(OAHWND hwnd, long msg, LONG_PTR instance) = 0;
};
typedef IMediaEventEx IMediaEvent;

struct IMediaSeeking : IUnknown {
    // Positions in 100-ns units.
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
};
