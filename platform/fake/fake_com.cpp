// The COM classes of the fake backend: the audio and music objects, with the
// failures a test switches on.
#include "fake_audio_internal.h"
#include "fake_internal.h"
#include "platform_common.h"

namespace {

// For each of the three known classes, the test's configured create result is checked first, and a
// failure is returned with nothing created; any other class gives REGDB_E_CLASSNOTREG. Every call
// is logged, unknown classes included.
HRESULT MakeObject(REFCLSID clsid, IUnknown** created)
{
    fake::Log("CoCreateInstance");
    const fake::AudioConfig& config = fake::Audio();
    if (clsid == CLSID_DirectMusicPerformance) {
        if (FAILED(config.performanceCreateResult))
            return config.performanceCreateResult;
        *created = fake::NewPerformance();
    } else if (clsid == CLSID_DirectMusicLoader) {
        if (FAILED(config.loaderCreateResult))
            return config.loaderCreateResult;
        *created = fake::NewLoader();
    } else if (clsid == CLSID_FilterGraph) {
        if (FAILED(config.graphCreateResult))
            return config.graphCreateResult;
        *created = fake::NewFilterGraph();
    } else {
        return REGDB_E_CLASSNOTREG;
    }
    return S_OK;
}

} // namespace

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object)
{
    // Hands MakeObject to the shared PlatformCreateInstance as the factory; the class-context
    // argument is ignored.
    return PlatformCreateInstance(clsid, outer, iid, object, MakeObject);
}
