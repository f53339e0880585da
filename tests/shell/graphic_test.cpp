// Adapter, mode and texture-format choice, the fatal set-up paths, and the
// capability report, on adapters the tests describe.
#include "shell_fixture.h"

#include "gfx/graphic.h"
#include "shell/main.h"

namespace {

class GraphicTest : public ShellTest {
protected:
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
    Adapter().modes = {Mode(D3DFMT_X8R8G8B8, 75), Mode(D3DFMT_R5G6B5, 60), Mode(D3DFMT_X8R8G8B8, 85)};
    StartShell();
    EXPECT_EQ(graphic.screenMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(graphic.screenMode.RefreshRate, 60u);
    EXPECT_EQ(graphic.textureFormat, D3DFMT_A8R8G8B8);
    // Windowed: the desktop's format, no refresh rate.
    EXPECT_TRUE(graphic.presentParams.Windowed);
    EXPECT_EQ(graphic.presentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(graphic.presentParams.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(graphic.presentParams.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(graphic.presentParams.SwapEffect, D3DSWAPEFFECT_FLIP);
}

TEST_F(GraphicTest, AnAdapterWithOnly70HzIsNotChosenAndTheFallbackIsLogged)
{
    Adapter().modes = {Mode(D3DFMT_X8R8G8B8, 70), Mode(D3DFMT_R5G6B5, 70)};
    StartShell();
    EXPECT_EQ(graphic.adapter, 0u);
    EXPECT_EQ(graphic.screenMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(graphic.screenMode.RefreshRate, 0u);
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
    fake::AdapterDesc second = Adapter();
    second.description = "Second";
    second.modes = {Mode(D3DFMT_X8R8G8B8, 75)};
    fake::config().adapters.push_back(second);
    StartShell();
    EXPECT_EQ(graphic.adapter, 1u);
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
    for (const Case& c : cases) {
        SetUp();
        Adapter().textureFormats = c.supported;
        StartShell();
        EXPECT_EQ(graphic.textureFormat, c.expected);
        EXPECT_EQ(InfoLines(17, 1), std::vector<std::string>{c.logged});
        TearDown();
    }
}

TEST_F(GraphicTest, ADesktopThatCannotRenderWindowedForcesFullScreen)
{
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
    fake::config().direct3dCreateFails = true;
    EXPECT_EQ(RunGame(), 0);
    EXPECT_TRUE(exitedFatally);
    EXPECT_EQ(ReadFile("error.log"), "Direct3Dオブジェクトの作成に失敗しました\n");
    ASSERT_EQ(fake::MessageBoxes().size(), 1u);
    EXPECT_EQ(fake::MessageBoxes()[0].text, "Direct3Dオブジェクトの作成に失敗しました。");
    EXPECT_EQ(fake::MessageBoxes()[0].caption, "init");
    EXPECT_EQ(fake::MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(fake::MessageBoxes()[0].type, UINT{MB_OK | MB_ICONSTOP});
}

TEST_F(GraphicTest, NoDeviceEndsTheGameNamingTheError)
{
    fake::config().createDeviceHardware = D3DERR_NOTAVAILABLE;
    fake::config().createDeviceSoftware = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(RunGame(), 0);
    EXPECT_TRUE(exitedFatally);
    EXPECT_GE(fake::FindCall("CreateDevice software", fake::FindCall("CreateDevice hardware")), 0);
    const std::string message =
        "Direct3Dの初期化に失敗しました:D3DERR_OUTOFVIDEOMEMORY\n1.最新のバージョンのDirectXをインストールして下さい\n"
        "2.ビデオカードが推奨環境を満たしているか確認して下さい";
    EXPECT_EQ(ReadFile("error.log"), message);
    ASSERT_EQ(fake::MessageBoxes().size(), 1u);
    EXPECT_EQ(fake::MessageBoxes()[0].text, message);
    EXPECT_EQ(fake::MessageBoxes()[0].caption, "GraphicInit");
    EXPECT_EQ(fake::LiveD3DObjects(), 0) << "the Direct3D object is released";
}

TEST_F(GraphicTest, SoftwareVertexProcessingIsTheSecondChance)
{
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
    EXPECT_EQ(lines[start + 92], "TextureOpCaps 208");
    EXPECT_EQ(lines[start + 107], "- D3DTEXOPCAPS_MODULATE 1");
    EXPECT_EQ(lines[start + 118], "- D3DTEXOPCAPS_SUBTRACT  1");
    EXPECT_EQ(lines[start + 119], "MaxTextureWidth 4096");
    EXPECT_EQ(lines[start + 124], "FreeTextureMemory(not VRAM) 63 Mbytes");
}

// At the same refresh rate the 32-bit mode is taken, wherever it is listed.
TEST_F(GraphicTest, ThirtyTwoBitsWinsOverSixteenAtTheSameRate)
{
    const std::vector<std::vector<D3DDISPLAYMODE>> lists = {
        {Mode(D3DFMT_R5G6B5, 60), Mode(D3DFMT_X8R8G8B8, 60)},
        {Mode(D3DFMT_X8R8G8B8, 60), Mode(D3DFMT_R5G6B5, 60)},
        {Mode(D3DFMT_R5G6B5, 60), Mode(D3DFMT_X8R8G8B8, 75), Mode(D3DFMT_X8R8G8B8, 60), Mode(D3DFMT_R5G6B5, 75)},
    };
    for (const auto& modes : lists) {
        GraphicRelease();
        SetUp();
        Adapter().modes = modes;
        StartShell();
        EXPECT_EQ(graphic.screenMode.Format, D3DFMT_X8R8G8B8) << modes.size();
        EXPECT_EQ(graphic.screenMode.RefreshRate, 60u) << modes.size();
    }
}
