// The textured quad turned about x and y as well as z, with unequal scales (the
// particles draw with all of these): every corner against its own rotation
// worked out here from the axis formulas, applied x, then y, then z, then scale.
#include "effects_fixture.h"

#include <cmath>
#include <string>

#include "render/quad.h"

namespace {

struct Vec {
    double x, y, z;
};

// The corner's local vector turned about x by rx, then y by ry, then z by rz,
// then scaled axis by axis.
Vec TurnAndScale(Vec l, double rx, double ry, double rz, double sx, double sy, double sz)
{
    Vec a = {l.x, l.y * std::cos(rx) - l.z * std::sin(rx), l.y * std::sin(rx) + l.z * std::cos(rx)};
    Vec b = {a.x * std::cos(ry) + a.z * std::sin(ry), a.y, -a.x * std::sin(ry) + a.z * std::cos(ry)};
    Vec c = {b.x * std::cos(rz) - b.y * std::sin(rz), b.x * std::sin(rz) + b.y * std::cos(rz), b.z};
    return {c.x * sx, c.y * sy, c.z * sz};
}

using QuadRotationTest = EffectsTest;

TEST_F(QuadRotationTest, CornersTurnAboutXThenYThenZAndScalePerAxis)
{
    const struct {
        const char* name;
        bool useSource;
        RECT src;
        double sx, sy, sz, rx, ry, rz, cx, cy, px, py, pz;
    } cases[] = {
        {"tilt about x squashes the height", false, {}, 2, 0.5, 1, 0.7, 0, 0, 32, 16, 100, 120, 0},
        {"turn about y squashes the width", false, {}, 0.75, 1.5, 1, 0, 1.1, 0, 32, 16, 200, 80, 0},
        {"x before y", true, {64, 32, 96, 64}, 1, 1, 1, 0.4, -0.9, 0, 16, 16, 300, 200, 0},
        {"all three, mirrored, depth scaled", true, {0, 0, 48, 20}, -1.25, 0.6, 3, 0.3, 0.5, 2.2, 10, 4, 150, 300, 0.25},
        {"a particle: even scale, turned about z", true, {32, 0, 64, 32}, 1.12, 1.12, 1, 0, 0, 2.5, 16, 16, 84, 184, 0},
        {"about x by more than a quarter turn", false, {}, 1, 2, 0.5, 2.0, 0.3, -0.6, 0, 0, 320, 240, 0},
    };
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(dev_->CreateTexture(128, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDraws();
        DrawQuad(dev_, texture, c.useSource ? &c.src : nullptr, static_cast<float>(c.sx), static_cast<float>(c.sy),
                 static_cast<float>(c.sz), static_cast<float>(c.rx), static_cast<float>(c.ry),
                 static_cast<float>(c.rz), static_cast<float>(c.cx), static_cast<float>(c.cy),
                 static_cast<float>(c.px), static_cast<float>(c.py), static_cast<float>(c.pz), 0xFFFFFFFF,
                 BlendAlpha);
        ASSERT_EQ(Draws().size(), 1u);
        const fake::DrawRecord& d = Draws()[0];
        ASSERT_EQ(d.vertices.size(), 4u);
        const double w = c.useSource ? c.src.right - c.src.left : 128;
        const double h = c.useSource ? c.src.bottom - c.src.top : 64;
        const double qx[4] = {0, w, w, 0}, qy[4] = {0, 0, h, h};
        for (int i = 0; i < 4; ++i) {
            const Vec t = TurnAndScale({qx[i] - c.cx, qy[i] - c.cy, 0}, c.rx, c.ry, c.rz, c.sx, c.sy, c.sz);
            EXPECT_NEAR(d.vertices[i].x, c.px + c.cx * c.sx + t.x - 0.5, 1e-3) << "corner " << i;
            EXPECT_NEAR(d.vertices[i].y, c.py + c.cy * c.sy + t.y - 0.5, 1e-3) << "corner " << i;
            EXPECT_NEAR(d.vertices[i].z, c.pz + t.z - 0.5, 1e-3) << "corner " << i;
        }
    }
    texture->Release();
}

} // namespace
