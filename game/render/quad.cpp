// Quad drawing: four pre-transformed vertices as a two-triangle fan per draw.
#include "render/quad.h"

#include "d3dx8.h"

namespace {

// Set by SetFillDevice; the fill helpers draw nothing while it is null.
IDirect3DDevice8* fillDevice = nullptr;

// The struct's size is passed to DrawPrimitiveUP as the stride, so its layout must match the
// vertex format exactly: four floats, a colour, then two floats.
static_assert(sizeof(ScreenVertex) == 28, "the vertex format 0x144 is 28 bytes");

// The blend states of a mode; an unknown mode leaves all four as they are.
void ApplyBlendMode(IDirect3DDevice8* device, int blend)
{
    struct Entry {
        DWORD op, src, dest;
    };
    // Indexed by modes 0 to 3. ADD gives src*srcblend + dest*destblend and REVSUBTRACT gives
    // dest*destblend - src*srcblend, so mode 2 darkens by the source colour and mode 3 subtracts
    // the alpha-weighted source from the alpha-weighted destination.
    static const Entry kModes[4] = {
        {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE},
        {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE},
        {D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    };
    // The unsigned cast turns negative modes into large values, so -1 falls into the unknown-mode
    // return.
    const unsigned mode = static_cast<unsigned>(blend);
    if (mode == BlendOpaque) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        return;
    }
    if (mode >= 4)
        return;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_BLENDOP, kModes[mode].op);
    device->SetRenderState(D3DRS_SRCBLEND, kModes[mode].src);
    device->SetRenderState(D3DRS_DESTBLEND, kModes[mode].dest);
}

// The full state sequence of a textured draw.
void ApplyTexturedState(IDirect3DDevice8* device, IDirect3DTexture8* texture, int blend)
{
    // Depth testing is off and nothing is culled, so quads turned or scaled negatively still draw,
    // and draw order alone decides overlap.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ApplyBlendMode(device, blend);
    device->SetTexture(0, texture);
    // Alpha is texture alpha times vertex alpha, so the colour argument can fade a sprite.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Point sampling with no mip filtering keeps texels sharp and unblended.
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetVertexShader(kScreenVertexFormat);
}

bool TopLevelSize(IDirect3DTexture8* texture, float* w, float* h)
{
    D3DSURFACE_DESC desc;
    // A null texture, or one whose size cannot be read, reports false, and the callers then draw
    // nothing.
    if (texture == nullptr || FAILED(texture->GetLevelDesc(0, &desc)))
        return false;
    *w = static_cast<float>(desc.Width);
    *h = static_cast<float>(desc.Height);
    return true;
}

void SetVertex(ScreenVertex* v, float x, float y, float z, D3DCOLOR colour, float u, float tv)
{
    v->x = x;
    v->y = y;
    v->z = z;
    // rhw 1 marks the vertex as already in screen space, so x and y are pixels.
    v->rhw = 1.0f;
    v->diffuse = colour;
    v->u = u;
    v->v = tv;
}

} // namespace

int DrawQuad(IDirect3DDevice8* device, IDirect3DTexture8* texture, const RECT* src, float sx, float sy, float sz,
             float rx, float ry, float rz, float cx, float cy, float px, float py, float pz, D3DCOLOR colour,
             int blend)
{
    float texW, texH;
    if (device == nullptr || !TopLevelSize(texture, &texW, &texH))
        return 0;
    // Without src, the whole texture is drawn.
    float left = 0, top = 0, right = texW, bottom = texH;
    if (src != nullptr) {
        left = static_cast<float>(src->left);
        top = static_cast<float>(src->top);
        right = static_cast<float>(src->right);
        bottom = static_cast<float>(src->bottom);
    }
    const float w = right - left, h = bottom - top;
    // The turns are applied about X, then Y, then Z, with the scale last, along the screen axes.
    D3DXMATRIX turn, m;
    D3DXMatrixRotationX(&turn, rx);
    D3DXMatrixMultiply(&turn, &turn, D3DXMatrixRotationY(&m, ry));
    D3DXMatrixMultiply(&turn, &turn, D3DXMatrixRotationZ(&m, rz));
    D3DXMatrixMultiply(&turn, &turn, D3DXMatrixScaling(&m, sx, sy, sz));

    // Corners run top-left, top-right, bottom-right, bottom-left, the order the fan needs; texture
    // coordinates are the rectangle divided by the texture size.
    const float qx[4] = {0, w, w, 0}, qy[4] = {0, 0, h, h};
    const float us[4] = {left / texW, right / texW, right / texW, left / texW};
    const float vs[4] = {top / texH, top / texH, bottom / texH, bottom / texH};
    ScreenVertex v[4];
    // Corners are taken relative to the pivot, so turning and scaling happen about it; adding cx *
    // sx back puts the unturned, scaled quad's top-left at (px, py): w 20, cx 10, sx 2 gives edges
    // at px and px + 40.
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3 local = {qx[i] - cx, qy[i] - cy, 0.0f};
        D3DXVECTOR3 t;
        D3DXVec3TransformCoord(&t, &local, &turn);
        // The half-pixel shift puts texel centres on pixel centres.
        SetVertex(&v[i], px + cx * sx + t.x - 0.5f, py + cy * sy + t.y - 0.5f, pz + t.z - 0.5f, colour, us[i], vs[i]);
    }
    ApplyTexturedState(device, texture, blend);
    // Two triangles fanned from corner 0 fill the quad.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
    // Reset so that a later draw that does not set the operation, such as an opaque one, does not
    // inherit reverse subtraction.
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    return 0;
}

int DrawTileGrid(IDirect3DDevice8* device, IDirect3DTexture8* const* tiles, int columns, int rows, float px, float py,
                 float pz, float sx, float sy, float, D3DCOLOR colour, int blend)
{
    if (device == nullptr || tiles == nullptr || columns <= 0 || rows <= 0)
        return 0;
    // The size comes from the first tile there is: a tile that could not be
    // made is left out, and must not take the others with it.
    IDirect3DTexture8* first = nullptr;
    // Stops at the first non-null tile.
    for (int i = 0; i < columns * rows && first == nullptr; ++i)
        first = tiles[i];
    float tw, th;
    if (first == nullptr || !TopLevelSize(first, &tw, &th))
        return 0;
    // Every tile is taken to have the first tile's size.
    const float w = tw * sx, h = th * sy;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            IDirect3DTexture8* tile = tiles[r * columns + c];
            if (tile == nullptr)
                continue;
            // Tile (c, r) starts c and r scaled tile sizes from (px, py): with 64-texel tiles at
            // scale 1, column 3 has its left edge at px + 191.5.
            const float x0 = c * tw * sx, y0 = r * th * sy, z = pz - 0.5f;
            const float left = px + x0 - 0.5f, right = px + x0 + w - 0.5f;
            const float top = py + y0 - 0.5f, bottom = py + y0 + h - 0.5f;
            ScreenVertex v[4];
            // Each tile shows its whole texture, from coordinates 0,0 to 1,1.
            SetVertex(&v[0], left, top, z, colour, 0, 0);
            SetVertex(&v[1], right, top, z, colour, 1, 0);
            SetVertex(&v[2], right, bottom, z, colour, 1, 1);
            SetVertex(&v[3], left, bottom, z, colour, 0, 1);
            ApplyTexturedState(device, tile, blend);
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
        }
    }
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    return 0;
}

void DrawColourQuad(IDirect3DDevice8* device, float ax, float ay, float az, float bx, float by, float bz,
                    D3DCOLOR colourA, D3DCOLOR colourAB, D3DCOLOR colourB, D3DCOLOR colourBA, int blend)
{
    if (device == nullptr)
        return;
    // The two corners off the diagonal get the mean depth of A and B.
    const float side = (az + bz) / 2;
    ScreenVertex v[4];
    // Corners are used as given, without the half-pixel shift of the textured draws.
    SetVertex(&v[0], ax, ay, az, colourA, 0, 0);
    SetVertex(&v[1], bx, ay, side, colourAB, 0, 0);
    SetVertex(&v[2], bx, by, bz, colourB, 0, 0);
    SetVertex(&v[3], ax, by, side, colourBA, 0, 0);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // ApplyBlendMode turns blending back off for the opaque mode.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    ApplyBlendMode(device, blend);
    device->SetTexture(0, nullptr);
    // With no texture bound, alpha comes only from the corner colours.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetVertexShader(kScreenVertexFormat);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex));
}

// Must be called before FillScreenRect or FillScreenGradient can draw anything.
void SetFillDevice(IDirect3DDevice8* device) { fillDevice = device; }

void FillScreenRect(float x0, float y0, float x1, float y1, D3DCOLOR colour, int blend)
{
    // One colour at all four corners, at depth 0.
    DrawColourQuad(fillDevice, x0, y0, 0, x1, y1, 0, colour, colour, colour, colour, blend);
}

void FillScreenGradient(float x0, float y0, float x1, float y1, D3DCOLOR c00, D3DCOLOR c10, D3DCOLOR c11,
                        D3DCOLOR c01, int blend)
{
    DrawColourQuad(fillDevice, x0, y0, 0, x1, y1, 0, c00, c10, c11, c01, blend);
}
