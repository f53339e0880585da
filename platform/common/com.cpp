// COM basics shared by both backends: the IUnknown identifier and the counted
// CoInitialize/CoUninitialize pair.
#include "com.h"

#include "dmusic8.h"
#include "dshow.h"
#include "platform_common.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {
int comInitCount = 0;
}

HRESULT CoInitialize(LPVOID)
{
    // The first call on a thread answers S_OK, every further one S_FALSE; each
    // still wants its CoUninitialize.
    return comInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (comInitCount > 0)
        --comInitCount;
}

int PlatformComInitCount()
{
    return comInitCount;
}

namespace {

// CoCreateInstance's checks, then make(clsid, &created) makes the object and
// the caller gets the interface it asked for.
template <class Make>
HRESULT CreateWith(REFCLSID clsid, LPUNKNOWN outer, REFIID iid, LPVOID* object, Make make)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (comInitCount == 0)
        return CO_E_NOTINITIALIZED;
    IUnknown* created = nullptr;
    const HRESULT made = make(clsid, &created);
    if (FAILED(made))
        return made;
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

} // namespace

HRESULT PlatformCreateInstance(REFCLSID clsid, LPUNKNOWN outer, REFIID iid, LPVOID* object,
                               HRESULT (*make)(REFCLSID clsid, IUnknown** created))
{
    return CreateWith(clsid, outer, iid, object, make);
}

HRESULT PlatformCreateInstance(REFCLSID clsid, LPUNKNOWN outer, REFIID iid, LPVOID* object,
                               const AudioClasses& classes)
{
    return CreateWith(clsid, outer, iid, object, [&classes](REFCLSID wanted, IUnknown** created) -> HRESULT {
        IUnknown* (*make)() = wanted == CLSID_DirectMusicPerformance ? classes.performance
                              : wanted == CLSID_DirectMusicLoader    ? classes.loader
                              : wanted == CLSID_FilterGraph          ? classes.filterGraph
                                                                     : nullptr;
        if (make == nullptr)
            return REGDB_E_CLASSNOTREG;
        *created = make();
        return S_OK;
    });
}
