// COM basics shared by both backends: the IUnknown identifier and the counted
// CoInitialize/CoUninitialize pair.
#include "com.h"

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
