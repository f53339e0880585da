// The COM classes of the SDL backend: the audio and music objects.
#include "platform_common.h"
#include "sdl_audio.h"

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    static const AudioClasses classes = {sdlplat::NewPerformance, sdlplat::NewLoader, sdlplat::NewFilterGraph};
    return PlatformCreateInstance(clsid, outer, iid, object, classes);
}
