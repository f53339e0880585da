// COM object creation in the fake backend: the audio and music classes, with
// the failures a test switches on.
#include "com.h"

#include "fake_audio_internal.h"
#include "fake_internal.h"
#include "platform_common.h"

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    fake::Log("CoCreateInstance");
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (PlatformComInitCount() == 0)
        return CO_E_NOTINITIALIZED;
    const fake::AudioConfig& config = fake::Audio();
    IUnknown* created = nullptr;
    if (clsid == CLSID_DirectMusicPerformance) {
        if (FAILED(config.performanceCreateResult))
            return config.performanceCreateResult;
        created = fake::NewPerformance();
    } else if (clsid == CLSID_DirectMusicLoader) {
        if (FAILED(config.loaderCreateResult))
            return config.loaderCreateResult;
        created = fake::NewLoader();
    } else if (clsid == CLSID_FilterGraph) {
        if (FAILED(config.graphCreateResult))
            return config.graphCreateResult;
        created = fake::NewFilterGraph();
    } else {
        return REGDB_E_CLASSNOTREG;
    }
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}
