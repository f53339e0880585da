// The subset of DirectMusic that the sound effects use, declared by us: a
// performance with audio paths, a loader that caches WAV files as segments, and
// segments played over each other.
#pragma once

#include "com.h"


// ---- Results ------------------------------------------------------------------------
#define MAKE_DMHRESULTERROR(code) ((HRESULT)(0x88780000u | (code)))
// Each code is ORed into the base: 0x1193 gives 0x88781193.
#define DMUS_E_LOADER_FAILEDOPEN MAKE_DMHRESULTERROR(0x1193)
#define DMUS_E_LOADER_FAILEDCREATE MAKE_DMHRESULTERROR(0x1192)
#define DMUS_E_AUDIOPATHS_NOT_VALID MAKE_DMHRESULTERROR(0x1218)
// The code here is decimal 120 (0x78), so the result is 0x88780078.
#define DSERR_NODRIVER MAKE_DMHRESULTERROR(120)

// ---- Identifiers ----------------------------------------------------------------------
inline const CLSID CLSID_DirectMusicPerformance = {0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const CLSID CLSID_DirectMusicSegment = {0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const CLSID CLSID_DirectMusicLoader = {0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const GUID GUID_DirectMusicAllTypes = {0xD2AC2893, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// In DirectMusic this is a SetParam type on a segment.
inline const GUID GUID_Enable_Auto_Download = {0xD2AC28A9, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const IID IID_IDirectMusicPerformance8 = {0x679C4137, 0xC62E, 0x4147, {0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C}};
inline const IID IID_IDirectMusicLoader8 = {0x19E7C08C, 0x0A44, 0x4E6A, {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
inline const IID IID_IDirectMusicSegment8 = {0xC6784488, 0x41A3, 0x418F, {0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4}};
inline const IID IID_IDirectMusicAudioPath8 = {0xC87631F5, 0x23BE, 0x4986, {0x88, 0x36, 0x05, 0x83, 0x2F, 0xCC, 0x48, 0xF9}};

// ---- Constants ------------------------------------------------------------------------
typedef long MUSIC_TIME;
// In DirectMusic this time is counted in 100-ns units; PlaySegmentEx takes its startTime as a
// LONGLONG.
typedef LONGLONG REFERENCE_TIME;

// These go to InitAudio as defaultPathType or to CreateStandardAudioPath as its type.
#define DMUS_APATH_SHARED_STEREOPLUSREVERB 1
#define DMUS_APATH_DYNAMIC_3D 6
#define DMUS_APATH_DYNAMIC_MONO 7
#define DMUS_APATH_DYNAMIC_STEREO 8

#define DMUS_AUDIOF_3D 0x1
#define DMUS_AUDIOF_ENVIRON 0x2
#define DMUS_AUDIOF_EAX 0x4
#define DMUS_AUDIOF_DMOS 0x8
#define DMUS_AUDIOF_STREAMING 0x10
#define DMUS_AUDIOF_BUFFERS 0x20
// This is the OR of the six flags above: 1+2+4+8+0x10+0x20 = 0x3F.
#define DMUS_AUDIOF_ALL 0x3F

// In PlaySegmentEx's flags, this lets a segment play over others instead of replacing the one
// playing.
#define DMUS_SEGF_SECONDARY 0x80
// Passed to SetRepeats, it makes a segment loop until Stop is called.
#define DMUS_SEG_REPEAT_INFINITE 0xFFFFFFFF

// ---- Interfaces -------------------------------------------------------------------------
struct IDirectMusic;
// These are left incomplete, so they can only be handled through pointers.
struct IDirectSound;
struct IDirectMusicSegmentState;
typedef struct DMUS_AUDIOPARAMS DMUS_AUDIOPARAMS;

struct IDirectMusicAudioPath8 : IUnknown {
    virtual HRESULT Activate(BOOL activate) = 0;
};
typedef IDirectMusicAudioPath8 IDirectMusicAudioPath;

struct IDirectMusicSegment8 : IUnknown {
    virtual HRESULT SetRepeats(DWORD repeats) = 0;
    virtual HRESULT GetRepeats(DWORD* repeats) = 0;
    virtual HRESULT SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* param) = 0;
};
typedef IDirectMusicSegment8 IDirectMusicSegment;

struct IDirectMusicLoader8 : IUnknown {
    // The path is UTF-16 (WCHAR is char16_t), and file names given to LoadObjectFromFile are then
    // looked up under it.
    virtual HRESULT SetSearchDirectory(REFGUID classId, WCHAR* path, BOOL clear) = 0;
    // For example, classId CLSID_DirectMusicSegment with IID_IDirectMusicSegment8 puts a segment
    // interface in *object.
    virtual HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, WCHAR* fileName, void** object) = 0;
};

struct IDirectMusicPerformance8 : IUnknown {
    virtual HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND hwnd, DWORD defaultPathType,
                              DWORD pchannelCount, DWORD flags, DMUS_AUDIOPARAMS* params) = 0;
    virtual HRESULT CreateStandardAudioPath(DWORD type, DWORD pchannelCount, BOOL activate,
                                            IDirectMusicAudioPath** path) = 0;
    // The source is a segment, and audioPath chooses the path it plays on.
    virtual HRESULT PlaySegmentEx(IUnknown* source, WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                  LONGLONG startTime, IDirectMusicSegmentState** state, IUnknown* from,
                                  IUnknown* audioPath) = 0;
    virtual HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
                         DWORD flags) = 0;
    // In DirectMusic this is called before the performance is released.
    virtual HRESULT CloseDown() = 0;
};
