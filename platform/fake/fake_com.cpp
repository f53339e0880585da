// COM object creation in the fake backend.
#include "com.h"

#include "fake_internal.h"

HRESULT CoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* object)
{
    fake::Log("CoCreateInstance");
    if (object != nullptr)
        *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}
