// Textures of the GL device: the managed pool's CPU copy, uploaded when a draw
// needs it after a change into one layer of a GL array texture that all
// textures of its size share, so draws of different textures can be one GL draw.
#pragma once

#include "gl_loader.h"
#include "d3d_device_base.h"

#include <cstdint>
#include <vector>

namespace sdlplat {

struct TexturePage;

class SdlTexture : public qzplat::CpuTexture {
public:
    SdlTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool)
        : CpuTexture(device, width, height, levels, format, pool)
    {
    }
    // True when the GL copy is older than the CPU copy (or there is none yet).
    bool NeedsUpload() const { return page_ == nullptr || uploaded_ != Version(); }
    // True when the upload rewrites a layer that draws not yet handed to GL
    // may sample: the device hands them over first. A first upload takes a
    // layer no pending draw uses.
    bool UploadOverwrites() const { return page_ != nullptr; }
    // Brings the GL copy up to date.
    void Upload();
    // The device handed its pending draws to GL: layers given up before are
    // free for new textures, replaced arrays can go.
    static void HandedOver();
    // The array texture and layer that hold the GL copy (after Upload).
    GLuint ArrayName() const;
    int Layer() const { return layer_; }

protected:
    ~SdlTexture() override;

private:
    friend struct TexturePage;
    void WriteLayer();

    TexturePage* page_ = nullptr;
    int layer_ = -1;
    unsigned uploaded_ = 0;
};

} // namespace sdlplat
