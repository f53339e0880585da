// The subset of DirectMusic that the sound effects use, declared by us: a
// performance with audio paths, a loader that caches WAV files as segments, and
// segments played over each other. Also the wide-string pieces of kernel32 that
// the sound and music code need for file names.
#pragma once

#include "com.h"

#include <cstring>
#include <unistd.h>

// ---- Wide strings and the working folder (kernel32) ------------------------------
#ifndef QZ_WIDE_STRINGS_DECLARED
#define QZ_WIDE_STRINGS_DECLARED
// UTF-16 code units, as on the original platform (wchar_t is 32 bits here).
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
#define CP_ACP 0
#define MAX_PATH 260
// The "ANSI code page" is UTF-8 here: these convert between UTF-8 and UTF-16.
// count or wideCount -1 means "up to and with the terminator". With an output
// size of 0 they return the units needed; 0 means failure (bad input, buffer
// too small). Inline: both backends and the game share them.
inline int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int count, LPWSTR wide, int wideCount)
{
    if (text == nullptr)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const size_t n = count < 0 ? std::strlen(text) + 1 : static_cast<size_t>(count);
    int written = 0;
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A lead byte must be valid and its continuation bytes inside the input.
        if (extra < 0 || i + static_cast<size_t>(extra) >= n + (extra == 0 ? 1 : 0))
            return 0;
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        i += 1 + extra;
        const int units = cp >= 0x10000 ? 2 : 1;
        if (wideCount > 0) {
            if (written + units > wideCount)
                return 0;
            if (units == 2) {
                wide[written] = static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
                wide[written + 1] = static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                wide[written] = static_cast<WCHAR>(cp);
            }
        }
        written += units;
    }
    return written;
}

inline int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideCount, LPSTR text, int count, LPCSTR,
                               BOOL* usedDefault)
{
    if (usedDefault != nullptr)
        *usedDefault = FALSE;
    if (wide == nullptr)
        return 0;
    size_t n = 0;
    if (wideCount < 0) {
        while (wide[n] != 0)
            ++n;
        ++n;
    } else {
        n = static_cast<size_t>(wideCount);
    }
    int written = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned cp = wide[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
        unsigned char out[4];
        int len = 0;
        if (cp < 0x80) {
            out[len++] = static_cast<unsigned char>(cp);
        } else if (cp < 0x800) {
            out[len++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            out[len++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out[len++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            out[len++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            out[len++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            out[len++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            out[len++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            out[len++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            out[len++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
        if (count > 0) {
            if (written + len > count)
                return 0;
            std::memcpy(text + written, out, static_cast<size_t>(len));
        }
        written += len;
    }
    return written;
}

// The length written without the terminator, or the size needed with it when
// the buffer is too small; 0 on failure.
inline DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    char path[4096];
    if (getcwd(path, sizeof path) == nullptr)
        return 0;
    const DWORD length = static_cast<DWORD>(std::strlen(path));
    if (buffer == nullptr || length + 1 > size)
        return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}
#endif

// ---- Results ------------------------------------------------------------------------
#define MAKE_DMHRESULTERROR(code) ((HRESULT)(0x88780000u | (code)))
#define DMUS_E_LOADER_FAILEDOPEN MAKE_DMHRESULTERROR(0x1193)
#define DMUS_E_LOADER_FAILEDCREATE MAKE_DMHRESULTERROR(0x1192)
#define DMUS_E_AUDIOPATHS_NOT_VALID MAKE_DMHRESULTERROR(0x1218)
#define DSERR_NODRIVER MAKE_DMHRESULTERROR(120)

// ---- Identifiers ----------------------------------------------------------------------
inline const CLSID CLSID_DirectMusicPerformance = {0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const CLSID CLSID_DirectMusicSegment = {0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const CLSID CLSID_DirectMusicLoader = {0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const GUID GUID_DirectMusicAllTypes = {0xD2AC2893, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const GUID GUID_Enable_Auto_Download = {0xD2AC28A9, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline const IID IID_IDirectMusicPerformance8 = {0x679C4137, 0xC62E, 0x4147, {0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C}};
inline const IID IID_IDirectMusicLoader8 = {0x19E7C08C, 0x0A44, 0x4E6A, {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
inline const IID IID_IDirectMusicSegment8 = {0xC6784488, 0x41A3, 0x418F, {0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4}};
inline const IID IID_IDirectMusicAudioPath8 = {0xC87631F5, 0x23BE, 0x4986, {0x88, 0x36, 0x05, 0x83, 0x2F, 0xCC, 0x48, 0xF9}};

// ---- Constants ------------------------------------------------------------------------
typedef long MUSIC_TIME;
typedef LONGLONG REFERENCE_TIME;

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
#define DMUS_AUDIOF_ALL 0x3F

#define DMUS_SEGF_SECONDARY 0x80
#define DMUS_SEG_REPEAT_INFINITE 0xFFFFFFFF

// ---- Interfaces -------------------------------------------------------------------------
struct IDirectMusic;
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
    virtual HRESULT SetSearchDirectory(REFGUID classId, WCHAR* path, BOOL clear) = 0;
    virtual HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, WCHAR* fileName, void** object) = 0;
};

struct IDirectMusicPerformance8 : IUnknown {
    virtual HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND hwnd, DWORD defaultPathType,
                              DWORD pchannelCount, DWORD flags, DMUS_AUDIOPARAMS* params) = 0;
    virtual HRESULT CreateStandardAudioPath(DWORD type, DWORD pchannelCount, BOOL activate,
                                            IDirectMusicAudioPath** path) = 0;
    virtual HRESULT PlaySegmentEx(IUnknown* source, WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                  LONGLONG startTime, IDirectMusicSegmentState** state, IUnknown* from,
                                  IUnknown* audioPath) = 0;
    virtual HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
                         DWORD flags) = 0;
    virtual HRESULT CloseDown() = 0;
};
