// Pieces both backends share that the game never sees.
#pragma once

#include "com.h"

#include <atomic>
#include <string>

// How many CoInitialize calls are not yet balanced by CoUninitialize.
int PlatformComInitCount();

// CoCreateInstance for a backend: checks the arguments and COM's state, has
// make create the object of a class the backend provides (one reference in
// *created, or REGDB_E_CLASSNOTREG), and asks it for the interface.
HRESULT PlatformCreateInstance(REFCLSID clsid, LPUNKNOWN outer, REFIID iid, LPVOID* object,
                               HRESULT (*make)(REFCLSID clsid, IUnknown** created));

// The classes a backend's CoCreateInstance makes: the DirectMusic performance
// and loader and the filter graph, each new object with one reference.
struct AudioClasses {
    IUnknown* (*performance)();
    IUnknown* (*loader)();
    IUnknown* (*filterGraph)();
};
// CoCreateInstance for a backend that makes those classes and no other.
HRESULT PlatformCreateInstance(REFCLSID clsid, LPUNKNOWN outer, REFIID iid, LPVOID* object,
                               const AudioClasses& classes);

// A wide file name (backslashes allowed) as a name to open; a relative name is
// taken inside dir when dir is not empty. Empty when the name cannot convert.
std::string WideFileToNative(const std::string& dir, LPCWSTR name);

// A COM object's reference count and IUnknown, for the backends' classes.
// Base is the interface the class implements; Release deletes at zero.
template <class Base>
class ComObject : public Base {
public:
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        long n = --refs_;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n < 0 ? 0 : n);
    }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            *object = static_cast<Base*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    long RefCount() const { return refs_; }

protected:
    ~ComObject() override = default;

private:
    std::atomic<long> refs_{1};
};

// A COM object that also answers QueryInterface for the interface it implements.
template <class Base>
class ComObjectOf : public ComObject<Base> {
public:
    explicit ComObjectOf(const IID& iid) : iid_(iid) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object != nullptr && riid == iid_) {
            *object = static_cast<Base*>(this);
            this->AddRef();
            return S_OK;
        }
        return ComObject<Base>::QueryInterface(riid, object);
    }

private:
    const IID& iid_;
};
