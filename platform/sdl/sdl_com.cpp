// COM object creation in the SDL backend: the audio and music classes.
#include "com.h"

#include "platform_common.h"
#include "sdl_audio.h"

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (PlatformComInitCount() == 0)
        return CO_E_NOTINITIALIZED;
    IUnknown* created = nullptr;
    if (clsid == CLSID_DirectMusicPerformance)
        created = sdlplat::NewPerformance();
    else if (clsid == CLSID_DirectMusicLoader)
        created = sdlplat::NewLoader();
    else if (clsid == CLSID_FilterGraph)
        created = sdlplat::NewFilterGraph();
    else
        return REGDB_E_CLASSNOTREG;
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}
