// COM object creation in the SDL backend.
#include "com.h"

HRESULT CoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* object)
{
    if (object != nullptr)
        *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}
