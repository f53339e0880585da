// Cairo opened at run time (see cairo_loader.h).
#include "cairo_loader.h"

#include <dlfcn.h>

#include <cstdio>

namespace cairolib {

// Each Cairo function in the list gets a pointer with the exact type of its cairo.h declaration,
// null until Open fills it. Code in this namespace calls them as plain Cairo calls.
#define QZ_CAIRO_DEFINE(fn) decltype(&::fn) fn = nullptr;
QZ_CAIRO_FUNCTIONS(QZ_CAIRO_DEFINE)
#undef QZ_CAIRO_DEFINE

namespace {

bool Open()
{
    // RTLD_LOCAL keeps Cairo's symbols out of the global lookup, so only the pointers below reach
    // them. The handle is kept nowhere, so the library is never closed and the pointers stay
    // valid.
    void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        fprintf(stderr, "quilzold: no message box: %s\n", dlerror());
        return false;
    }
// Stops at the first name the library lacks. Pointers found before it keep their values, but Load
// answers false.
#define QZ_CAIRO_FIND(fn)                                                                                              \
    fn = reinterpret_cast<decltype(&::fn)>(dlsym(lib, #fn));                                                           \
    if (fn == nullptr) {                                                                                               \
        fprintf(stderr, "quilzold: no message box: Cairo lacks %s\n", #fn);                                            \
        return false;                                                                                                  \
    }
    QZ_CAIRO_FUNCTIONS(QZ_CAIRO_FIND)
#undef QZ_CAIRO_FIND
    return true;
}

} // namespace

bool Load()
{
    // Open runs on the first call only. Every later call gets that same answer, so a failed load
    // is never retried.
    static const bool loaded = Open();
    return loaded;
}

} // namespace cairolib
