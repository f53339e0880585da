// Adapter, mode and texture-format choice, the fatal set-up paths, and the
// capability report, on adapters the tests describe.
#include "shell_fixture.h"

#include "gfx/graphic.h"
#include "shell/main.h"

namespace {

// Fixture for the Direct3D set-up tests. It edits the fake adapters before the shell starts and
// reads back the shell's capability log, d3dinfo.log.
class GraphicTest : public ShellTest {
protected:
    // Returns a reference into the fake configuration, so edits made before StartShell shape what
    // the shell enumerates. at() throws on an index past the configured adapters.
    fake::AdapterDesc& Adapter(size_t i = 0) { return fake::config().adapters.at(i); }

    std::vector<std::string> InfoLines(size_t from, size_t count)
    {
        auto lines = ReadLines("d3dinfo.log");
        std::vector<std::string> out;
        for (size_t i = from; i < from + count && i < lines.size(); ++i)
            out.push_back(lines[i]);
        return out;
    }
};

} // namespace

TEST_F(GraphicTest, RefreshRateDecidesBeforeFormat)
{
    // The modes are 75 Hz 32-bit, 60 Hz 16-bit and 85 Hz 32-bit. The 16-bit mode wins because 60
    // Hz is preferred over the other rates before format is considered at all.
    Adapter().modes = {Mode(D3DFMT_X8R8G8B8, 75), Mode(D3DFMT_R5G6B5, 60), Mode(D3DFMT_X8R8G8B8, 85)};
    StartShell();
    EXPECT_EQ(graphic.screenMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(graphic.screenMode.RefreshRate, 60u);
    EXPECT_EQ(graphic.textureFormat, D3DFMT_A8R8G8B8);
    // Windowed: the desktop's format, no refresh rate.
    EXPECT_TRUE(graphic.presentParams.Windowed);
    // Windowed presentation takes the desktop's format, not the chosen screen mode's R5G6B5.
    EXPECT_EQ(graphic.presentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(graphic.presentParams.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(graphic.presentParams.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(graphic.presentParams.SwapEffect, D3DSWAPEFFECT_FLIP);
}

TEST_F(GraphicTest, AnAdapterWithOnly70HzIsNotChosenAndTheFallbackIsLogged)
{
    // Every mode is 70 Hz, so no candidate qualifies. The shell falls back to adapter 0, keeps a
    // format, and records refresh rate 0.
    Adapter().modes = {Mode(D3DFMT_X8R8G8B8, 70), Mode(D3DFMT_R5G6B5, 70)};
    StartShell();
    EXPECT_EQ(graphic.adapter, 0u);
    EXPECT_EQ(graphic.screenMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(graphic.screenMode.RefreshRate, 0u);
    // Index 12 is the first "use" line: header, max adapter, adapter line and separator make 4
    // lines, then two modes of four lines each add 8. Format 23 is D3DFMT_R5G6B5, and the warning
    // line appears only on this fallback path.
    const auto lines = InfoLines(12, 6);
    EXPECT_EQ(lines, (std::vector<std::string>{"use adapter 0", "use SIZE 640 * 480", "use Screen Format 23 ",
                                               "use R_Rate 0 ",
                                               "use Warning! This Device not support Direct3D HAL mode",
                                               "--------------"}));
}

TEST_F(GraphicTest, TheSecondAdapterIsChosenAfterTheFirstIsListed)
{
    Adapter().modes = {Mode(D3DFMT_X8R8G8B8, 70)};
    Adapter().description = "First";
    // The copy inherits the first adapter's other settings. It is taken by value before push_back,
    // because the reference Adapter() returns may dangle once the vector reallocates.
    fake::AdapterDesc second = Adapter();
    second.description = "Second";
    second.modes = {Mode(D3DFMT_X8R8G8B8, 75)};
    fake::config().adapters.push_back(second);
    StartShell();
    EXPECT_EQ(graphic.adapter, 1u);
    // The 19 lines are: header and adapter count (2), two adapters of six lines each (12), then
    // the five "use" lines. Format 22 is D3DFMT_X8R8G8B8.
    const auto lines = InfoLines(0, 19);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "---ビデオカードの能力調査結果です---", "max adapter 2----", "adapter 0:fake.dll First",
                         "--------------", "SIZE 640 * 480", "Format 22 ", "R_Rate 70 ", "--------------",
                         "adapter 1:fake.dll Second", "--------------", "SIZE 640 * 480", "Format 22 ", "R_Rate 75 ",
                         "--------------", "use adapter 1", "use SIZE 640 * 480", "use Screen Format 22 ",
                         "use R_Rate 75 ", "--------------"}));
}

TEST_F(GraphicTest, ModesFailingTheFullScreenCheckAreNotCandidates)
{
    Adapter().modes = {Mode(D3DFMT_X8R8G8B8, 60), Mode(D3DFMT_R5G6B5, 75)};
    // Only R5G6B5 passes the full-screen format check. The 60 Hz X8R8G8B8 mode, which the
    // refresh-rate rule would otherwise prefer, is dropped, and 75 Hz R5G6B5 is chosen.
    Adapter().fullscreenFormats = {D3DFMT_R5G6B5};
    StartShell();
    EXPECT_EQ(graphic.screenMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(graphic.screenMode.RefreshRate, 75u);
}

TEST_F(GraphicTest, TextureFormatFallsBackTo4444)
{
    struct Case {
        std::vector<D3DFORMAT> supported;
        D3DFORMAT expected;
        const char* logged;
    } cases[] = {
        {{D3DFMT_A4R4G4B4}, D3DFMT_A4R4G4B4, "use Texture Format 26 "},
        {{}, D3DFMT_A4R4G4B4, "use Texture Format 0 "},
    };
    // Each case runs SetUp and TearDown itself, so the fake configuration and log start fresh for
    // every case.
    for (const Case& c : cases) {
        SetUp();
        Adapter().textureFormats = c.supported;
        StartShell();
        // With no supported texture format the log shows 0, yet textureFormat still holds A4R4G4B4
        // (26).
        EXPECT_EQ(graphic.textureFormat, c.expected);
        EXPECT_EQ(InfoLines(17, 1), std::vector<std::string>{c.logged});
        TearDown();
    }
}

TEST_F(GraphicTest, ADesktopThatCannotRenderWindowedForcesFullScreen)
{
    // The adapter reports it cannot render windowed. Full screen is forced, and F4 must neither
    // toggle the mode nor reset the device.
    Adapter().windowedOk = false;
    StartShell(false);
    EXPECT_TRUE(graphic.isFullscreen);
    EXPECT_FALSE(graphic.presentParams.Windowed);
    fake::Send(WM_KEYDOWN, VK_F4, 0);
    EXPECT_TRUE(graphic.isFullscreen);
    EXPECT_EQ(fake::CountCalls("Reset"), 0);
}

TEST_F(GraphicTest, NoDirect3DEndsTheGameWithAMessage)
{
    // Direct3DCreate8 itself fails, before any adapter is examined.
    fake::config().direct3dCreateFails = true;
    // A failure, not a success, to whoever started the game.
    EXPECT_EQ(RunGame(), 1);
    EXPECT_TRUE(exitedFatally);
    // error.log gets the text with a trailing newline. The message box instead ends the sentence
    // with the Japanese full stop, has no owner window, and shows a stop icon.
    EXPECT_EQ(ReadFile("error.log"), "Direct3Dオブジェクトの作成に失敗しました\n");
    ASSERT_EQ(fake::MessageBoxes().size(), 1u);
    EXPECT_EQ(fake::MessageBoxes()[0].text, "Direct3Dオブジェクトの作成に失敗しました。");
    EXPECT_EQ(fake::MessageBoxes()[0].caption, "init");
    EXPECT_EQ(fake::MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(fake::MessageBoxes()[0].type, UINT{MB_OK | MB_ICONSTOP});
}

TEST_F(GraphicTest, NoDeviceEndsTheGameNamingTheError)
{
    // Both device creations fail with different errors. The message names the software attempt's
    // error, the last one tried.
    fake::config().createDeviceHardware = D3DERR_NOTAVAILABLE;
    fake::config().createDeviceSoftware = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(RunGame(), 1);
    EXPECT_TRUE(exitedFatally);
    // FindCall searches from the hardware call's index, so the software attempt must come after
    // the hardware one; a result of at least 0 means it was found.
    EXPECT_GE(fake::FindCall("CreateDevice software", fake::FindCall("CreateDevice hardware")), 0);
    const std::string message =
        "Direct3Dの初期化に失敗しました:D3DERR_OUTOFVIDEOMEMORY\n1.最新のバージョンのDirectXをインストールして下さい\n"
        "2.ビデオカードが推奨環境を満たしているか確認して下さい";
    // Unlike the Direct3D creation failure, this error.log entry has no trailing newline and
    // matches the message box text exactly.
    EXPECT_EQ(ReadFile("error.log"), message);
    ASSERT_EQ(fake::MessageBoxes().size(), 1u);
    EXPECT_EQ(fake::MessageBoxes()[0].text, message);
    EXPECT_EQ(fake::MessageBoxes()[0].caption, "GraphicInit");
    // The Direct3D object created before the failed device must be released on this fatal path.
    EXPECT_EQ(fake::LiveD3DObjects(), 0) << "the Direct3D object is released";
}

TEST_F(GraphicTest, SoftwareVertexProcessingIsTheSecondChance)
{
    // Hardware vertex processing fails; the second CreateDevice, with software processing,
    // succeeds. That makes exactly two calls.
    fake::config().createDeviceHardware = D3DERR_INVALIDCALL;
    StartShell();
    EXPECT_NE(graphic.device, nullptr);
    EXPECT_EQ(fake::CountCalls("CreateDevice"), 2);
}

TEST_F(GraphicTest, CapabilityReportHas125LinesInOrder)
{
    Adapter().caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    Adapter().caps.TextureOpCaps = D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_MODULATE;
    Adapter().caps.MaxTextureWidth = 4096;
    Adapter().textureMemory = static_cast<UINT>(63.9 * 1024 * 1024);
    StartShell();
    auto lines = ReadLines("d3dinfo.log");
    // Header, adapter lines, two candidates, the five "use" lines, texture format.
    const size_t start = 1 + 1 + 1 + 1 + 2 * 4 + 5 + 1;
    ASSERT_EQ(lines.size(), start + 125);
    EXPECT_EQ(lines[start], "device caps params");
    EXPECT_EQ(lines[start + 1], " DeviceType 1");
    EXPECT_EQ(lines[start + 2], "Caps 0");
    EXPECT_EQ(lines[start + 3], "- D3DCAPS_READ_SCANLINE  0");
    // The DevCaps block is at offsets 9 to 20: two lines for Caps and five for Caps2 come first.
    // Its header value 180000 is HWRASTERIZATION (0x80000) OR PUREDEVICE (0x100000), printed in
    // hex.
    const std::vector<std::string> devCaps(lines.begin() + start + 9, lines.begin() + start + 21);
    EXPECT_EQ(devCaps, (std::vector<std::string>{"DevCaps 180000", "- D3DDEVCAPS_CANBLTSYSTONONLOCAL 0",
                                                 "- D3DDEVCAPS_DRAWPRIMTLVERTEX 0",
                                                 "- D3DDEVCAPS_HWRASTERIZATION 1",
                                                 "- D3DDEVCAPS_HWTRANSFORMANDLIGHT 0", "- D3DDEVCAPS_PUREDEVICE  1",
                                                 "- D3DDEVCAPS_SEPARATETEXTUREMEMORIES 0",
                                                 "- D3DDEVCAPS_TEXTURENONLOCALVIDMEM  0",
                                                 "- D3DDEVCAPS_TEXTURESYSTEMMEMORY  0",
                                                 "- D3DDEVCAPS_TEXTUREVIDEOMEMORY 0",
                                                 "- D3DDEVCAPS_TLVERTEXSYSTEMMEMORY  0",
                                                 "- D3DDEVCAPS_TLVERTEXVIDEOMEMORY  0"}));
    // 208 is MODULATE (0x8) OR SUBTRACT (0x200). Offset 92 is the sum of the preceding sections'
    // lines (2+2+5+12+11+16+14+14+16). MODULATE is the 15th flag after that header, at 107, and
    // SUBTRACT the 26th, at 118.
    EXPECT_EQ(lines[start + 92], "TextureOpCaps 208");
    EXPECT_EQ(lines[start + 107], "- D3DTEXOPCAPS_MODULATE 1");
    EXPECT_EQ(lines[start + 118], "- D3DTEXOPCAPS_SUBTRACT  1");
    EXPECT_EQ(lines[start + 119], "MaxTextureWidth 4096");
    // 63.9 MiB of texture memory is reported as 63: the megabyte count is truncated, not rounded.
    EXPECT_EQ(lines[start + 124], "FreeTextureMemory(not VRAM) 63 Mbytes");
}

// At the same refresh rate the 32-bit mode is taken, wherever it is listed.
TEST_F(GraphicTest, ThirtyTwoBitsWinsOverSixteenAtTheSameRate)
{
    // The third list also offers 75 Hz modes of both formats; 60 Hz still wins, and 32-bit wins
    // within it.
    const std::vector<std::vector<D3DDISPLAYMODE>> lists = {
        {Mode(D3DFMT_R5G6B5, 60), Mode(D3DFMT_X8R8G8B8, 60)},
        {Mode(D3DFMT_X8R8G8B8, 60), Mode(D3DFMT_R5G6B5, 60)},
        {Mode(D3DFMT_R5G6B5, 60), Mode(D3DFMT_X8R8G8B8, 75), Mode(D3DFMT_X8R8G8B8, 60), Mode(D3DFMT_R5G6B5, 75)},
    };
    for (const auto& modes : lists) {
        // The previous iteration's device is released before the fixture is set up again, so each
        // list starts from a clean shell.
        GraphicRelease();
        SetUp();
        Adapter().modes = modes;
        StartShell();
        EXPECT_EQ(graphic.screenMode.Format, D3DFMT_X8R8G8B8) << modes.size();
        EXPECT_EQ(graphic.screenMode.RefreshRate, 60u) << modes.size();
    }
}

namespace {

// The report's flags, section by section, as support reads them: the name, the
// bit it stands for, and whether two blanks come before the value.
struct ReportFlag {
    const char* name;
    DWORD bit;
    bool wide;
};
// #n turns the constant into its name for the expected line, and n supplies its bit value.
#define ONE(n) ReportFlag{#n, n, false}
#define TWO(n) ReportFlag{#n, n, true}
// field is a pointer to a D3DCAPS8 member, so the same entry both sets the fake caps and labels
// the expected lines.
struct ReportSection {
    const char* label;
    DWORD D3DCAPS8::*field;
    std::vector<ReportFlag> flags;
};
// Source and destination blend caps list the same flags in the same order.
const std::vector<ReportFlag> kBlendFlags = {
    ONE(D3DPBLENDCAPS_BOTHINVSRCALPHA), ONE(D3DPBLENDCAPS_BOTHSRCALPHA), ONE(D3DPBLENDCAPS_DESTALPHA),
    ONE(D3DPBLENDCAPS_DESTCOLOR),       TWO(D3DPBLENDCAPS_INVDESTALPHA), TWO(D3DPBLENDCAPS_INVDESTCOLOR),
    TWO(D3DPBLENDCAPS_INVSRCALPHA),     ONE(D3DPBLENDCAPS_INVSRCCOLOR),  TWO(D3DPBLENDCAPS_ONE),
    ONE(D3DPBLENDCAPS_SRCALPHA),        TWO(D3DPBLENDCAPS_SRCALPHASAT),  ONE(D3DPBLENDCAPS_SRCCOLOR),
    TWO(D3DPBLENDCAPS_ZERO)};
// The order of this table is the order of the report. The nine sections plus two header and six
// trailing lines give 125.
const ReportSection kReportSections[] = {
    {"Caps", &D3DCAPS8::Caps, {TWO(D3DCAPS_READ_SCANLINE)}},
    {"Caps2", &D3DCAPS8::Caps2,
     {TWO(D3DCAPS2_CANCALIBRATEGAMMA), TWO(D3DCAPS2_CANRENDERWINDOWED), TWO(D3DCAPS2_FULLSCREENGAMMA),
      ONE(D3DCAPS2_NO2DDURING3DSCENE)}},
    {"DevCaps", &D3DCAPS8::DevCaps,
     {ONE(D3DDEVCAPS_CANBLTSYSTONONLOCAL), ONE(D3DDEVCAPS_DRAWPRIMTLVERTEX), ONE(D3DDEVCAPS_HWRASTERIZATION),
      ONE(D3DDEVCAPS_HWTRANSFORMANDLIGHT), TWO(D3DDEVCAPS_PUREDEVICE), ONE(D3DDEVCAPS_SEPARATETEXTUREMEMORIES),
      TWO(D3DDEVCAPS_TEXTURENONLOCALVIDMEM), TWO(D3DDEVCAPS_TEXTURESYSTEMMEMORY), ONE(D3DDEVCAPS_TEXTUREVIDEOMEMORY),
      TWO(D3DDEVCAPS_TLVERTEXSYSTEMMEMORY), TWO(D3DDEVCAPS_TLVERTEXVIDEOMEMORY)}},
    {"PrimitiveMiscCaps", &D3DCAPS8::PrimitiveMiscCaps,
     {ONE(D3DPMISCCAPS_BLENDOP), TWO(D3DPMISCCAPS_CLIPPLANESCALEDPOINTS), TWO(D3DPMISCCAPS_CLIPTLVERTS),
      TWO(D3DPMISCCAPS_COLORWRITEENABLE), ONE(D3DPMISCCAPS_CULLCCW), TWO(D3DPMISCCAPS_CULLCW),
      TWO(D3DPMISCCAPS_CULLNONE), ONE(D3DPMISCCAPS_LINEPATTERNREP), TWO(D3DPMISCCAPS_MASKZ),
      TWO(D3DPMISCCAPS_TSSARGTEMP)}},
    {"RasterCaps", &D3DCAPS8::RasterCaps,
     {TWO(D3DPRASTERCAPS_ANISOTROPY), TWO(D3DPRASTERCAPS_ANTIALIASEDGES), TWO(D3DPRASTERCAPS_COLORPERSPECTIVE),
      TWO(D3DPRASTERCAPS_DITHER), TWO(D3DPRASTERCAPS_FOGRANGE), TWO(D3DPRASTERCAPS_FOGTABLE),
      TWO(D3DPRASTERCAPS_FOGVERTEX), TWO(D3DPRASTERCAPS_MIPMAPLODBIAS), ONE(D3DPRASTERCAPS_PAT),
      TWO(D3DPRASTERCAPS_WBUFFER), ONE(D3DPRASTERCAPS_WFOG), TWO(D3DPRASTERCAPS_ZBIAS),
      ONE(D3DPRASTERCAPS_ZBUFFERLESSHSR), TWO(D3DPRASTERCAPS_ZFOG), ONE(D3DPRASTERCAPS_ZTEST)}},
    {"SrcBlendCaps", &D3DCAPS8::SrcBlendCaps, kBlendFlags},
    {"DestBlendCaps", &D3DCAPS8::DestBlendCaps, kBlendFlags},
    {"TextureCaps", &D3DCAPS8::TextureCaps,
     {TWO(D3DPTEXTURECAPS_ALPHA), TWO(D3DPTEXTURECAPS_ALPHAPALETTE), ONE(D3DPTEXTURECAPS_CUBEMAP),
      ONE(D3DPTEXTURECAPS_CUBEMAP_POW2), ONE(D3DPTEXTURECAPS_MIPCUBEMAP), TWO(D3DPTEXTURECAPS_MIPMAP),
      TWO(D3DPTEXTURECAPS_MIPVOLUMEMAP), ONE(D3DPTEXTURECAPS_NONPOW2CONDITIONAL), TWO(D3DPTEXTURECAPS_PERSPECTIVE),
      TWO(D3DPTEXTURECAPS_POW2), ONE(D3DPTEXTURECAPS_PROJECTED), TWO(D3DPTEXTURECAPS_SQUAREONLY),
      TWO(D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE), TWO(D3DPTEXTURECAPS_VOLUMEMAP),
      ONE(D3DPTEXTURECAPS_VOLUMEMAP_POW2)}},
    {"TextureOpCaps", &D3DCAPS8::TextureOpCaps,
     {TWO(D3DTEXOPCAPS_ADD), TWO(D3DTEXOPCAPS_ADDSIGNED), TWO(D3DTEXOPCAPS_ADDSIGNED2X),
      TWO(D3DTEXOPCAPS_ADDSMOOTH), ONE(D3DTEXOPCAPS_BLENDCURRENTALPHA), TWO(D3DTEXOPCAPS_BLENDDIFFUSEALPHA),
      TWO(D3DTEXOPCAPS_BLENDFACTORALPHA), ONE(D3DTEXOPCAPS_BLENDTEXTUREALPHA), ONE(D3DTEXOPCAPS_BLENDTEXTUREALPHAPM),
      ONE(D3DTEXOPCAPS_BUMPENVMAP), ONE(D3DTEXOPCAPS_BUMPENVMAPLUMINANCE), TWO(D3DTEXOPCAPS_DISABLE),
      TWO(D3DTEXOPCAPS_DOTPRODUCT3), TWO(D3DTEXOPCAPS_LERP), ONE(D3DTEXOPCAPS_MODULATE),
      TWO(D3DTEXOPCAPS_MODULATE2X), TWO(D3DTEXOPCAPS_MODULATE4X), TWO(D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR),
      TWO(D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA), TWO(D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR),
      TWO(D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA), TWO(D3DTEXOPCAPS_MULTIPLYADD), TWO(D3DTEXOPCAPS_PREMODULATE),
      TWO(D3DTEXOPCAPS_SELECTARG1), TWO(D3DTEXOPCAPS_SELECTARG2), TWO(D3DTEXOPCAPS_SUBTRACT)}},
};
#undef ONE
#undef TWO

// Uppercase hex with no prefix or padding; for example, 0x180000 becomes "180000". Sixteen bytes
// hold any 32-bit value.
std::string Hex(DWORD v)
{
    char s[16];
    snprintf(s, sizeof s, "%lX", static_cast<unsigned long>(v));
    return s;
}

} // namespace

// Every line of the report. Five devices set each flag by a different bit of
// its position (1, 2, 3, ... within its section), so every two flags of a
// section differ on at least one device: a flag that tests another's bit, a
// label, a blank or a line out of place shows as a wrong line.
TEST_F(GraphicTest, CapabilityReportMatchesTheWholeTable)
{
    // Pass p sets flag i when bit p of i+1 is set. With three flags, pass 0 sets flags 1 and 3 and
    // pass 1 sets flags 2 and 3. Five passes give each of the at most 26 positions in a section a
    // distinct nonzero pattern.
    for (int pass = 0; pass < 5; ++pass) {
        GraphicRelease();
        SetUp();
        D3DCAPS8& caps = Adapter().caps;
        // The report begins with these two lines, and DeviceType is HAL (1).
        std::vector<std::string> expected = {"device caps params", " DeviceType 1"};
        caps.DeviceType = D3DDEVTYPE_HAL;
        for (const ReportSection& s : kReportSections) {
            DWORD value = 0;
            for (size_t i = 0; i < s.flags.size(); ++i)
                if ((i + 1) >> pass & 1)
                    value |= s.flags[i].bit;
            // Writes the combined bits into the section's caps field through the member pointer.
            caps.*s.field = value;
            expected.push_back(std::string(s.label) + " " + Hex(value));
            for (size_t i = 0; i < s.flags.size(); ++i)
                expected.push_back(std::string("- ") + s.flags[i].name + (s.flags[i].wide ? "  " : " ") +
                                   ((value & s.flags[i].bit) ? "1" : "0"));
        }
        // The numeric fields are offset by the pass number, so a value read from the wrong field
        // shows up as a mismatch.
        caps.MaxTextureWidth = 2048 + pass;
        caps.MaxTextureHeight = 1024 + pass;
        caps.MaxTextureAspectRatio = 8 + pass;
        caps.MaxTextureRepeat = 16 + pass;
        caps.MaxActiveLights = 3 + pass;
        // (63.9 + pass) MiB truncates to 63 + pass in the report.
        Adapter().textureMemory = static_cast<UINT>((63.9 + pass) * 1024 * 1024);
        for (const std::string& line :
             {"MaxTextureWidth " + std::to_string(2048 + pass), "MaxTextureHeight " + std::to_string(1024 + pass),
              "MaxTextureAspectRatio " + std::to_string(8 + pass), "MaxTextureRepeat " + std::to_string(16 + pass),
              "MaxActiveLights " + std::to_string(3 + pass),
              "FreeTextureMemory(not VRAM) " + std::to_string(63 + pass) + " Mbytes"})
            expected.push_back(line);
        // Checks the expected table itself before comparing it with the log.
        ASSERT_EQ(expected.size(), 125u);

        StartShell();
        const auto lines = ReadLines("d3dinfo.log");
        size_t start = 0;
        // Finds the report by its first line, so the number of adapter and mode lines before it
        // does not matter.
        while (start < lines.size() && lines[start] != "device caps params")
            ++start;
        // The report must run to the end of the log: exactly 125 lines from its header.
        ASSERT_EQ(lines.size() - start, 125u) << "pass " << pass;
        for (size_t i = 0; i < 125; ++i)
            EXPECT_EQ(lines[start + i], expected[i]) << "pass " << pass << ", line " << i;
    }
}
