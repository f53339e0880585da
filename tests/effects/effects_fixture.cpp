// Fixture of the effects tests: fake device, image pool, empty tables.
#include "effects_fixture.h"

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "fake_platform.h"
#include "gfx/bitmap_font.h"
#include "render/image_pool.h"

void EffectsTest::SetUp()
{
    fake::Reset();
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
    device_ = static_cast<FakeDevice*>(dev_);
    InitImagePool(dev_, D3DFMT_A8R8G8B8);
    BitmapFontReset();
    ParticleClearAll();
    FloatingTextClearAll();
}

void EffectsTest::TearDown()
{
    ParticleClearAll();
    FloatingTextClearAll();
    ReleaseImagePool();
    if (dev_ != nullptr) {
        dev_->SetTexture(0, nullptr);
        EXPECT_EQ(device_->LiveTextures(), 0) << "a texture was not released";
        dev_->Release();
    }
    if (d3d_ != nullptr)
        d3d_->Release();
}

void EffectsTest::FillPoolSlot(int slot, UINT w, UINT h)
{
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    TextureObject& o = imagePool[slot];
    o.Release();
    o.device = dev_;
    o.texture = t;
    o.width = w;
    o.height = h;
}

ScreenPoint QuadCentre(const fake::DrawRecord& d)
{
    double x = 0, y = 0;
    for (const fake::DrawVertex& v : d.vertices) {
        x += v.x;
        y += v.y;
    }
    return {x / d.vertices.size() + 0.5, y / d.vertices.size() + 0.5};
}
