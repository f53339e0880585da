// Whether the game's window loads OpenGL: only where GL could draw on a GPU or
// the player asks for it; where GL could only be Mesa's software renderer
// (no DRI on the X server, LIBGL_ALWAYS_SOFTWARE) the CPU path runs without it.
#include <gtest/gtest.h>

#include "gl_choice.h"

namespace {

using sdlplat::ChooseGl;
using sdlplat::GlFacts;
using sdlplat::MesaBoolean;

// An X server without DRI (Xvfb), nothing set.
GlFacts Xvfb()
{
    // The baseline is an X11 display whose server was queried and reported no DRI, with no
    // variable set. The cases expect it not to load GL.
    GlFacts f;
    f.videoDriver = "x11";
    f.serverAsked = true;
    return f;
}

// Applies one change to the baseline, so each case differs from Xvfb() only in the fields its
// lambda sets. Captureless lambdas convert to this function pointer.
GlFacts With(void (*change)(GlFacts&))
{
    GlFacts f = Xvfb();
    change(f);
    return f;
}

TEST(GlChoice, GlIsLoadedWhereItMayReachAGpuOrIsAskedFor)
{
    struct Case {
        const char* what;
        GlFacts facts;
        bool loadGl;
    };
    // Several lambdas join their assignments with the comma operator, so every field listed is
    // set. Read as rules: DRI3 or DRI2 loads GL unless its disable variable is a Mesa true, and
    // "please" is not. NVIDIA's GLX or /dev/dxg loads GL even under LIBGL_ALWAYS_SOFTWARE, which
    // otherwise turns DRI off. llvmpipe, softpipe, swrast, mesa and an empty GALLIUM_DRIVER count
    // as software. A non-x11 driver or an unqueried server loads GL. QUILZOLD_RENDERER=cpu turns
    // GL off except on Wayland, =gl forces it on, and any other word is ignored.
    const Case cases[] = {
        {"Xvfb: no DRI", Xvfb(), false},
        {"DRI3", With([](GlFacts& f) { f.dri3 = true; }), true},
        {"DRI2", With([](GlFacts& f) { f.dri2 = true; }), true},
        {"DRI3 disabled, no DRI2", With([](GlFacts& f) { f.dri3 = true, f.dri3Disable = "1"; }), false},
        {"DRI3 disabled, DRI2 there", With([](GlFacts& f) { f.dri3 = f.dri2 = true, f.dri3Disable = "true"; }), true},
        {"DRI2 disabled, no DRI3", With([](GlFacts& f) { f.dri2 = true, f.dri2Disable = "yes"; }), false},
        {"DRI3 'disabled' by an unknown word", With([](GlFacts& f) { f.dri3 = true, f.dri3Disable = "please"; }),
         true},
        {"NVIDIA's GLX without DRI", With([](GlFacts& f) { f.nvidiaGlx = true; }), true},
        {"NVIDIA's GLX ignores LIBGL_ALWAYS_SOFTWARE",
         With([](GlFacts& f) { f.nvidiaGlx = true, f.alwaysSoftware = "1"; }), true},
        {"LIBGL_ALWAYS_SOFTWARE over DRI3", With([](GlFacts& f) { f.dri3 = true, f.alwaysSoftware = "TRUE"; }),
         false},
        {"LIBGL_ALWAYS_SOFTWARE=0 over DRI3", With([](GlFacts& f) { f.dri3 = true, f.alwaysSoftware = "0"; }), true},
        {"LIBGL_ALWAYS_INDIRECT: the server renders",
         With([](GlFacts& f) { f.alwaysIndirect = "y"; }), true},
        {"LIBGL_ALWAYS_INDIRECT=no", With([](GlFacts& f) { f.alwaysIndirect = "no"; }), false},
        {"GALLIUM_DRIVER=zink (Vulkan)", With([](GlFacts& f) { f.galliumDriver = "zink"; }), true},
        {"GALLIUM_DRIVER=d3d12", With([](GlFacts& f) { f.galliumDriver = "d3d12"; }), true},
        {"GALLIUM_DRIVER=llvmpipe", With([](GlFacts& f) { f.galliumDriver = "llvmpipe"; }), false},
        {"GALLIUM_DRIVER=softpipe", With([](GlFacts& f) { f.galliumDriver = "softpipe"; }), false},
        {"GALLIUM_DRIVER empty", With([](GlFacts& f) { f.galliumDriver = ""; }), false},
        {"MESA_LOADER_DRIVER_OVERRIDE=zink", With([](GlFacts& f) { f.loaderOverride = "zink"; }), true},
        {"MESA_LOADER_DRIVER_OVERRIDE=swrast", With([](GlFacts& f) { f.loaderOverride = "swrast"; }), false},
        {"__GLX_VENDOR_LIBRARY_NAME=nvidia", With([](GlFacts& f) { f.glxVendor = "nvidia"; }), true},
        {"__GLX_VENDOR_LIBRARY_NAME=mesa", With([](GlFacts& f) { f.glxVendor = "mesa"; }), false},
        {"/dev/dxg: Mesa's software loader reaches the GPU", With([](GlFacts& f) { f.dxgDevice = true; }), true},
        {"/dev/dxg and LIBGL_ALWAYS_SOFTWARE", With([](GlFacts& f) { f.dxgDevice = true, f.alwaysSoftware = "1"; }),
         true},
        {"the X server could not be asked", With([](GlFacts& f) { f.serverAsked = false; }), true},
        {"Wayland", With([](GlFacts& f) { f.videoDriver = "wayland"; }), true},
        {"offscreen", With([](GlFacts& f) { f.videoDriver = "offscreen"; }), true},
        {"QUILZOLD_RENDERER=cpu on a GPU", With([](GlFacts& f) { f.dri3 = true, f.rendererChoice = "cpu"; }), false},
        {"QUILZOLD_RENDERER=cpu on Wayland: GL shows the frames",
         With([](GlFacts& f) { f.videoDriver = "wayland", f.rendererChoice = "cpu"; }), true},
        {"QUILZOLD_RENDERER=gl without DRI", With([](GlFacts& f) { f.rendererChoice = "gl"; }), true},
        {"QUILZOLD_RENDERER=gl with LIBGL_ALWAYS_SOFTWARE",
         With([](GlFacts& f) { f.rendererChoice = "gl", f.alwaysSoftware = "1"; }), true},
        {"QUILZOLD_RENDERER of another word: as unset", With([](GlFacts& f) { f.rendererChoice = "auto"; }), false},
        {"QUILZOLD_RENDERER of another word on DRI3",
         With([](GlFacts& f) { f.rendererChoice = "fast", f.dri3 = true; }), true},
    };
    // Every decision, whichever way it goes, must carry a reason.
    for (const Case& c : cases) {
        const sdlplat::GlChoice choice = ChooseGl(c.facts);
        EXPECT_EQ(choice.loadGl, c.loadGl) << c.what;
        EXPECT_NE(choice.reason, nullptr) << c.what;
    }
}

// The reason goes into the adapter's description: it names what decided.
TEST(GlChoice, TheReasonNamesWhatDecided)
{
    // Each reason names the single fact that decided. LIBGL_ALWAYS_SOFTWARE is named over the DRI3
    // it overrides.
    EXPECT_STREQ(ChooseGl(Xvfb()).reason, "no direct rendering on this X server");
    EXPECT_STREQ(ChooseGl(With([](GlFacts& f) { f.alwaysSoftware = "1", f.dri3 = true; })).reason,
                 "LIBGL_ALWAYS_SOFTWARE");
    EXPECT_STREQ(ChooseGl(With([](GlFacts& f) { f.rendererChoice = "cpu"; })).reason, "QUILZOLD_RENDERER=cpu");
    EXPECT_STREQ(ChooseGl(With([](GlFacts& f) { f.dri2 = true; })).reason, "DRI2");
}

// Mesa's own reading of its boolean settings.
TEST(GlChoice, MesaBooleansReadAsMesaReadsThem)
{
    // The value is a variable's contents, and nullptr means unset. The fallback is what an unset
    // or unreadable value yields.
    struct Case {
        const char* value;
        bool fallback, expected;
    };
    // Only exact words count, in any case: 1, true, y and yes read as true, and 0, false, n and no
    // read as false. Anything else, including "", "2", "on", "off" and "yes " with its trailing
    // space, returns the fallback. For example, "off" with fallback true gives true.
    const Case cases[] = {
        {"1", false, true},     {"true", false, true}, {"TRUE", false, true}, {"y", false, true},
        {"Yes", false, true},   {"0", true, false},    {"false", true, false}, {"N", true, false},
        {"no", true, false},    {"", true, true},      {"", false, false},    {"2", false, false},
        {"on", false, false},   {"off", true, true},   {nullptr, true, true}, {nullptr, false, false},
        {"yes ", false, false},
    };
    // A null char pointer is printed as "(unset)" because streaming a null const char* to an
    // ostream is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(MesaBoolean(c.value, c.fallback), c.expected)
            << (c.value != nullptr ? c.value : "(unset)") << " fallback " << c.fallback;
}

} // namespace
