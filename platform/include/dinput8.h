// The subset of DirectInput 8 that the game calls, declared by us: the keyboard
// state indexed by DIK scan codes and game controllers read as DIJOYSTATE2.
#pragma once

#include "com.h"

#define DIRECTINPUT_VERSION 0x0800

// ---- Results -------------------------------------------------------------------
#define DI_OK S_OK
// Being S_FALSE, this is a success code, so a SUCCEEDED-style test passes while an exact
// comparison with DI_OK does not.
#define DI_NOEFFECT S_FALSE
// Positive, so it also counts as success under the usual HRESULT sign rule.
#define DI_POLLEDDEVICE ((HRESULT)0x00000002L)
#define DIERR_OLDDIRECTINPUTVERSION ((HRESULT)0x8007047EL)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOTINITIALIZED ((HRESULT)0x80070015L)
#define DIERR_DEVICENOTREG REGDB_E_CLASSNOTREG
#define DIERR_NOTFOUND ((HRESULT)0x80070002L)
// It has the same value as DIERR_NOTFOUND, so comparing a result cannot tell the two apart.
#define DIERR_OBJECTNOTFOUND DIERR_NOTFOUND
#define DIERR_INPUTLOST ((HRESULT)0x8007001EL)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000CL)
#define DIERR_OTHERAPPHASPRIO E_ACCESSDENIED
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_UNPLUGGED ((HRESULT)0x80040209L)

// ---- Identifiers ---------------------------------------------------------------
inline const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
inline const IID IID_IDirectInputDevice8A = {0x54D41080, 0xDC15, 0x4833, {0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79}};
// Only the A interfaces exist, so the unsuffixed names always resolve to them.
#define IID_IDirectInput8 IID_IDirectInput8A
#define IID_IDirectInputDevice8 IID_IDirectInputDevice8A

inline const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Axis GUIDs are compared by value against guidType in the objects that EnumObjects reports.
inline const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const GUID GUID_Slider = {0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// ---- Device classes, enumeration, co-operation ----------------------------------
#define DI8DEVCLASS_ALL 0
// These are passed as the devType argument of EnumDevices.
#define DI8DEVCLASS_DEVICE 1
#define DI8DEVCLASS_POINTER 2
#define DI8DEVCLASS_KEYBOARD 3
#define DI8DEVCLASS_GAMECTRL 4

// In DirectInput these are matched against the low byte of a device's dwDevType.
#define DI8DEVTYPE_KEYBOARD 0x13
#define DI8DEVTYPE_GAMEPAD 0x15

#define DIEDFL_ALLDEVICES 0x00000000
#define DIEDFL_ATTACHEDONLY 0x00000001

// An enumeration callback returns one of these, and DIENUM_STOP ends the walk early.
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// The flags come in two pairs, exclusive or not and foreground or background, and
// SetCooperativeLevel takes one of each.
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

// Object types: the low byte says what the object is, bits 8-23 its instance.
#define DIDFT_ALL 0x00000000
#define DIDFT_RELAXIS 0x00000001
#define DIDFT_ABSAXIS 0x00000002
// AXIS is RELAXIS|ABSAXIS (1|2 = 3), so masking a type with it matches either kind of axis; BUTTON
// below is 4|8 = 0xC in the same way.
#define DIDFT_AXIS 0x00000003
#define DIDFT_PSHBUTTON 0x00000004
#define DIDFT_TGLBUTTON 0x00000008
#define DIDFT_BUTTON 0x0000000C
#define DIDFT_POV 0x00000010
// The instance is cut to 16 bits and then shifted: MAKEINSTANCE(2) | DIDFT_ABSAXIS = 0x202, and
// from that GETINSTANCE gives 2 and GETTYPE gives 2.
#define DIDFT_MAKEINSTANCE(n) ((DWORD)((WORD)(n)) << 8)
#define DIDFT_GETINSTANCE(n) ((WORD)((n) >> 8))
#define DIDFT_GETTYPE(n) ((BYTE)(n))

// This goes in DIDATAFORMAT.dwFlags; the keyboard format below uses RELAXIS and the joystick
// format uses ABSAXIS.
#define DIDF_ABSAXIS 0x00000001
#define DIDF_RELAXIS 0x00000002

// ---- Properties -------------------------------------------------------------------
typedef struct DIPROPHEADER {
    // This is the size of the whole property struct the header starts, such as sizeof(DIPROPRANGE)
    // = 24, while dwHeaderSize is sizeof(DIPROPHEADER) = 16.
    DWORD dwSize;
    DWORD dwHeaderSize;
    // It is read according to dwHow: 0 with DIPH_DEVICE, a data-format byte offset such as
    // DIJOFS_X with DIPH_BYOFFSET, or an object's dwType with DIPH_BYID.
    DWORD dwObj;
    DWORD dwHow;
} DIPROPHEADER;

typedef struct DIPROPRANGE {
    DIPROPHEADER diph;
    // This is the span that axis values are reported in after a DIPROP_RANGE SetProperty.
    LONG lMin;
    LONG lMax;
} DIPROPRANGE;

#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

// Properties are named by small numbers; here each is a GUID holding its number,
// so a property is compared by value and never dereferenced as an address.
inline const GUID DIPROP_RANGE = {4, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// ---- Data formats and states ---------------------------------------------------------
typedef struct DIOBJECTDATAFORMAT {
    const GUID* pguid;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
} DIOBJECTDATAFORMAT;

typedef struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    // This is the byte size of the buffer GetDeviceState fills: 256 for the keyboard and 272 for
    // the joystick.
    DWORD dwDataSize;
    // Both formats below have no objects and a null rgodf, so their layout rests on dwDataSize
    // alone.
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
} DIDATAFORMAT;
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;

// The fields run as six axes (24 bytes), two sliders (8), four POVs (16) and 128 button bytes, so
// rgbButtons starts at 48; three groups of eight LONGs (96) follow, giving 272.
typedef struct DIJOYSTATE2 {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ;
    LONG lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ;
    LONG lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ;
    LONG lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
} DIJOYSTATE2;
// Every member is 4 bytes or part of the 128-byte array, so no padding can shift the offsets the
// DIJOFS_ macros compute.
static_assert(sizeof(DIJOYSTATE2) == 272, "DIJOYSTATE2 is 272 bytes");

#define DIJOFS_X offsetof(DIJOYSTATE2, lX)
#define DIJOFS_Y offsetof(DIJOYSTATE2, lY)
#define DIJOFS_Z offsetof(DIJOYSTATE2, lZ)
#define DIJOFS_RX offsetof(DIJOYSTATE2, lRx)
#define DIJOFS_RY offsetof(DIJOYSTATE2, lRy)
#define DIJOFS_RZ offsetof(DIJOYSTATE2, lRz)
// Sliders and POVs step by 4 bytes and buttons by 1: DIJOFS_SLIDER(1) = 28, DIJOFS_POV(2) = 40 and
// DIJOFS_BUTTON(3) = 51.
#define DIJOFS_SLIDER(n) (offsetof(DIJOYSTATE2, rglSlider) + (n) * sizeof(LONG))
#define DIJOFS_POV(n) (offsetof(DIJOYSTATE2, rgdwPOV) + (n) * sizeof(DWORD))
#define DIJOFS_BUTTON(n) (offsetof(DIJOYSTATE2, rgbButtons) + (n))

// The two formats the game sets: 256 key bytes, and DIJOYSTATE2.
inline const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256, 0, nullptr};
// A state read with this format must use a size of sizeof(DIJOYSTATE2).
inline const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS,
                                             sizeof(DIJOYSTATE2), 0, nullptr};

// ---- Device and object descriptions ---------------------------------------------------
typedef struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[260];
    CHAR tszProductName[260];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
} DIDEVICEINSTANCEA;
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;

// EnumObjects passes one of these to its callback, and DIDFT_GETTYPE and DIDFT_GETINSTANCE split
// its dwType.
typedef struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    CHAR tszName[260];
    DWORD dwFFMaxForce;
    DWORD dwFFForceResolution;
    WORD wCollectionNumber;
    WORD wDesignatorIndex;
    WORD wUsagePage;
    WORD wUsage;
    DWORD dwDimension;
    WORD wExponent;
    WORD wReportId;
} DIDEVICEOBJECTINSTANCEA;
typedef const DIDEVICEOBJECTINSTANCEA* LPCDIDEVICEOBJECTINSTANCEA;

// GetCapabilities fills this, and dwFlags carries the DIDC_ bits below.
typedef struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
} DIDEVCAPS;
#define DIDC_ATTACHED 0x00000001
// In DirectInput, such a device is given Poll before each GetDeviceState.
#define DIDC_POLLEDDEVICE 0x00000002

// The LPVOID is the ref value given to EnumDevices or EnumObjects, passed through unchanged.
typedef BOOL(CALLBACK* LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA, LPVOID);
typedef BOOL(CALLBACK* LPDIENUMDEVICEOBJECTSCALLBACKA)(LPCDIDEVICEOBJECTINSTANCEA, LPVOID);

// ---- Interfaces -------------------------------------------------------------------------
struct IDirectInputDevice8A : IUnknown {
    virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) = 0;
    virtual HRESULT GetProperty(REFGUID prop, DIPROPHEADER* header) = 0;
    virtual HRESULT SetProperty(REFGUID prop, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // The size should match the dwDataSize of the format set through SetDataFormat: 256 key bytes
    // or a DIJOYSTATE2.
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT Poll() = 0;
};
typedef IDirectInputDevice8A IDirectInputDevice8;
typedef IDirectInputDevice8A* LPDIRECTINPUTDEVICE8A;
typedef IDirectInputDevice8A* LPDIRECTINPUTDEVICE8;

struct IDirectInput8A : IUnknown {
    // The guid is GUID_SysKeyboard or a guidInstance that EnumDevices reported.
    virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, LPUNKNOWN outer) = 0;
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) = 0;
};
typedef IDirectInput8A IDirectInput8;
typedef IDirectInput8A* LPDIRECTINPUT8A;
typedef IDirectInput8A* LPDIRECTINPUT8;

// Callers pass DIRECTINPUT_VERSION and IID_IDirectInput8, and *out receives the interface.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN outer);
