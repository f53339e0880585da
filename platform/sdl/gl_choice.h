// Whether the game's window needs OpenGL at all. Loading the GL driver costs
// more of the start-up than anything else (the driver and, for a software
// renderer, its compiler: about 150 ms of a 300 ms start), and a software
// renderer would only get the CPU drawing path anyway. Where it can be known
// without loading anything that GL here would be a software renderer, the
// window is made without GL and the CPU path shows its frames through the
// window system's own image; everywhere else GL is loaded and its renderer's
// name decides, as it always did.
#pragma once

namespace sdlplat {

// What is known before any GL library is loaded. Strings are null when unset.
struct GlFacts {
    const char* rendererChoice = nullptr; // QUILZOLD_RENDERER
    const char* videoDriver = nullptr;    // SDL's current video driver
    // The X server's extensions (x11 only): the ways Mesa's GLX can render
    // directly on a device, and NVIDIA's own GLX.
    bool serverAsked = false;
    bool dri3 = false, dri2 = false, nvidiaGlx = false;
    // Mesa's and glvnd's settings that change which renderer GLX picks.
    const char* alwaysSoftware = nullptr;  // LIBGL_ALWAYS_SOFTWARE
    const char* alwaysIndirect = nullptr;  // LIBGL_ALWAYS_INDIRECT
    const char* dri3Disable = nullptr;     // LIBGL_DRI3_DISABLE
    const char* dri2Disable = nullptr;     // LIBGL_DRI2_DISABLE
    const char* galliumDriver = nullptr;   // GALLIUM_DRIVER
    const char* loaderOverride = nullptr;  // MESA_LOADER_DRIVER_OVERRIDE
    const char* glxVendor = nullptr;       // __GLX_VENDOR_LIBRARY_NAME
    // A GPU reached through the Direct3D 12 layer (/dev/dxg, WSL): Mesa's
    // software loader then renders on it through its d3d12 driver.
    bool dxgDevice = false;
};

struct GlChoice {
    // False: the window is made without GL and the device draws on the CPU.
    bool loadGl;
    // Why, in a few words (the adapter's description says it).
    const char* reason;
};

GlChoice ChooseGl(const GlFacts& facts);

// A Mesa boolean setting: 1, true, y, yes (any case) are on, 0, false, n, no
// off, anything else (or unset) the fallback.
bool MesaBoolean(const char* value, bool fallback);

// Which of those extensions the X server that DISPLAY names offers (one
// query on a connection of its own); false when it could not be asked.
bool X11DirectRendering(bool* dri3, bool* dri2, bool* nvidiaGlx);

// The facts of this process: its environment, the X server's extensions (one
// query on a connection of its own) and the devices.
GlFacts ReadGlFacts(const char* videoDriver);

} // namespace sdlplat
