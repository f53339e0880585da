// Textures of the GL device: the managed pool's CPU copy, uploaded to a GL
// texture when a draw needs it after a change.
#pragma once

#include "gl_loader.h"
#include "mem_texture.h"

namespace sdlplat {

class SdlTexture : public memtex::MemTexture {
public:
    SdlTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool)
        : MemTexture(device, width, height, levels, format, pool)
    {
    }
    // True when the GL copy is older than the CPU copy.
    bool NeedsUpload() const { return name_ == 0 || uploaded_ != Version(); }
    // Brings the GL copy up to date (binding it to the active unit).
    void Upload();
    void Bind();

protected:
    ~SdlTexture() override;

private:
    GLuint name_ = 0;
    unsigned uploaded_ = 0;
};

} // namespace sdlplat
