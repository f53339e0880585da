// The COM classes of the SDL backend: the audio and music objects.
#include "platform_common.h"
#include "sdl_audio.h"

namespace {

HRESULT MakeObject(REFCLSID clsid, IUnknown** created)
{
    if (clsid == CLSID_DirectMusicPerformance)
        *created = sdlplat::NewPerformance();
    else if (clsid == CLSID_DirectMusicLoader)
        *created = sdlplat::NewLoader();
    else if (clsid == CLSID_FilterGraph)
        *created = sdlplat::NewFilterGraph();
    else
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

} // namespace

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    return PlatformCreateInstance(clsid, outer, iid, object, MakeObject);
}
