// Fixture of the effects tests: fake device, image pool, empty tables.
#include "effects_fixture.h"

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "render/image_pool.h"

void EffectsTest::SetUp()
{
    RenderTest::SetUp();
    ParticleClearAll();
    FloatingTextClearAll();
}

void EffectsTest::TearDown()
{
    // Bursts and texts go before the device their textures were drawn with.
    ParticleClearAll();
    FloatingTextClearAll();
    RenderTest::TearDown();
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
