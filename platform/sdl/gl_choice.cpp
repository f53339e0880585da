// Whether the window needs OpenGL (see gl_choice.h). Mesa's GLX renders
// directly on a device only through the X server's DRI3 or DRI2 extension;
// without either (Xvfb, Xvnc, most remote servers) or with
// LIBGL_ALWAYS_SOFTWARE it takes its software loader, which renders with
// llvmpipe or softpipe: exactly the renderers that get the CPU drawing path.
// Whatever could make that loader or GLX itself reach a GPU another way (a
// vendor's own GLX, indirect rendering, the zink or d3d12 drivers) leaves the
// choice to the loaded renderer's name.
#include "gl_choice.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace sdlplat {

namespace {

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

bool Is(const char* value, const char* what) { return value != nullptr && std::strcmp(value, what) == 0; }

// Mesa's names of its own CPU renderers.
bool SoftwareDriverName(const char* name)
{
    return Is(name, "llvmpipe") || Is(name, "softpipe") || Is(name, "swrast");
}

} // namespace

bool MesaBoolean(const char* value, bool fallback)
{
    if (value == nullptr)
        return fallback;
    if (std::strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0 || strcasecmp(value, "y") == 0 ||
        strcasecmp(value, "yes") == 0)
        return true;
    if (std::strcmp(value, "0") == 0 || strcasecmp(value, "false") == 0 || strcasecmp(value, "n") == 0 ||
        strcasecmp(value, "no") == 0)
        return false;
    return fallback;
}

GlChoice ChooseGl(const GlFacts& f)
{
    // Other window systems (Wayland's EGL, KMS, offscreen) are not looked
    // into, and their window images may be SDL's own drawn through GL: there
    // GL is loaded and shows the CPU path's frames, as it always did.
    if (!Is(f.videoDriver, "x11"))
        return {true, "not X11"};
    if (Is(f.rendererChoice, "cpu"))
        return {false, "QUILZOLD_RENDERER=cpu"};
    if (Is(f.rendererChoice, "gl"))
        return {true, "QUILZOLD_RENDERER=gl"};
    if (!f.serverAsked)
        return {true, "X server not asked"};
    // Ways to a GPU that need no DRI extension.
    if (f.nvidiaGlx)
        return {true, "NVIDIA GLX"};
    if (Set(f.glxVendor) && !Is(f.glxVendor, "mesa"))
        return {true, "__GLX_VENDOR_LIBRARY_NAME"};
    if (MesaBoolean(f.alwaysIndirect, false))
        return {true, "LIBGL_ALWAYS_INDIRECT"};
    if (Set(f.galliumDriver) && !SoftwareDriverName(f.galliumDriver))
        return {true, "GALLIUM_DRIVER"};
    if (Set(f.loaderOverride) && !SoftwareDriverName(f.loaderOverride))
        return {true, "MESA_LOADER_DRIVER_OVERRIDE"};
    if (f.dxgDevice)
        return {true, "/dev/dxg"};
    if (MesaBoolean(f.alwaysSoftware, false))
        return {false, "LIBGL_ALWAYS_SOFTWARE"};
    if (f.dri3 && !MesaBoolean(f.dri3Disable, false))
        return {true, "DRI3"};
    if (f.dri2 && !MesaBoolean(f.dri2Disable, false))
        return {true, "DRI2"};
    return {false, "no direct rendering on this X server"};
}

GlFacts ReadGlFacts(const char* videoDriver)
{
    GlFacts f;
    f.rendererChoice = std::getenv("QUILZOLD_RENDERER");
    f.videoDriver = videoDriver;
    f.alwaysSoftware = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    f.alwaysIndirect = std::getenv("LIBGL_ALWAYS_INDIRECT");
    f.dri3Disable = std::getenv("LIBGL_DRI3_DISABLE");
    f.dri2Disable = std::getenv("LIBGL_DRI2_DISABLE");
    f.galliumDriver = std::getenv("GALLIUM_DRIVER");
    f.loaderOverride = std::getenv("MESA_LOADER_DRIVER_OVERRIDE");
    f.glxVendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME");
    struct stat st;
    f.dxgDevice = stat("/dev/dxg", &st) == 0;
    // The server is asked only when its answer can matter.
    if (Is(videoDriver, "x11") && !Is(f.rendererChoice, "cpu") && !Is(f.rendererChoice, "gl"))
        f.serverAsked = X11DirectRendering(&f.dri3, &f.dri2, &f.nvidiaGlx);
    return f;
}

} // namespace sdlplat
