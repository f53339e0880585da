// Drawing on the GL device: render and texture-stage states, pre-transformed
// triangles of the format 0x144 through one shader pair, and batching of
// consecutive draws that share all their state into one GL draw.
#include "sdl_d3d.h"

#include "sdl_internal.h"
#include "sdl_texture.h"

#include <cstdio>
#include <cstring>

namespace sdlplat {

namespace {

const char* const kVertexShader = R"(
in vec2 aPos;
in vec4 aColor;
in vec2 aUv;
out vec4 vColor;
out vec2 vUv;
void main()
{
    // Direct3D puts pixel centres on whole numbers and GL on halves. The extra
    // 1/256 pixel toward the top-left settles edges that pass exactly through a
    // centre the way Direct3D's top-left rule does. GL's rows run bottom up.
    vec2 p = aPos + vec2(0.5 - 1.0 / 256.0);
    gl_Position = vec4(p.x / 320.0 - 1.0, 1.0 - p.y / 240.0, 0.0, 1.0);
    vColor = aColor.zyxw; // the vertex colour is stored B, G, R, A
    vUv = aUv;
}
)";

const char* const kFragmentShader = R"(
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform ivec3 uColorOp; // operation, argument 1, argument 2 of stage 0
uniform ivec3 uAlphaOp;
vec4 Arg(int a, vec4 tex) { return a == 2 ? tex : vColor; }
vec4 Op(int op, vec4 a1, vec4 a2)
{
    if (op == 1) return vColor;
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 5) return min(a1 * a2 * 2.0, vec4(1.0));
    if (op == 6) return min(a1 * a2 * 4.0, vec4(1.0));
    if (op == 7) return min(a1 + a2, vec4(1.0));
    return a1 * a2;
}
void main()
{
    vec4 tex = uHasTex != 0 ? texture(uTex, vUv) : vec4(1.0);
    vec4 c = Op(uColorOp.x, Arg(uColorOp.y, tex), Arg(uColorOp.z, tex));
    int alphaOp = uColorOp.x == 1 ? 1 : uAlphaOp.x;
    vec4 a = Op(alphaOp, Arg(uAlphaOp.y, tex), Arg(uAlphaOp.z, tex));
    fragColor = vec4(c.rgb, a.a);
}
)";

GLuint CompileShader(GLenum type, const char* body)
{
    const char* header = GlIsEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    const char* sources[2] = {header, body};
    GLuint shader = gl::glCreateShader(type);
    gl::glShaderSource(shader, 2, sources, nullptr);
    gl::glCompileShader(shader);
    GLint ok = 0;
    gl::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        fprintf(stderr, "quilzold: shader does not compile: %s\n", log);
        gl::glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLenum GlBlendFactor(DWORD f)
{
    switch (f) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum GlBlendOp(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The TA_ argument as the shader knows it: 2 the texture, anything else the vertex colour.
int ShaderArg(DWORD arg) { return (arg & 0xF) == D3DTA_TEXTURE ? 2 : 0; }

} // namespace

bool SdlDevice::BatchKey::operator==(const BatchKey& o) const
{
    return texture == o.texture && blend == o.blend && srcBlend == o.srcBlend && destBlend == o.destBlend &&
           blendOp == o.blendOp && cull == o.cull && colorOp == o.colorOp && colorArg1 == o.colorArg1 &&
           colorArg2 == o.colorArg2 && alphaOp == o.alphaOp && alphaArg1 == o.alphaArg1 && alphaArg2 == o.alphaArg2;
}

bool SdlDevice::CreatePipeline()
{
    GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vs == 0 || fs == 0)
        return false;
    program_ = gl::glCreateProgram();
    gl::glAttachShader(program_, vs);
    gl::glAttachShader(program_, fs);
    gl::glBindAttribLocation(program_, 0, "aPos");
    gl::glBindAttribLocation(program_, 1, "aColor");
    gl::glBindAttribLocation(program_, 2, "aUv");
    gl::glLinkProgram(program_);
    gl::glDeleteShader(vs);
    gl::glDeleteShader(fs);
    GLint ok = 0;
    gl::glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        fprintf(stderr, "quilzold: shaders do not link\n");
        return false;
    }
    uTex_ = gl::glGetUniformLocation(program_, "uTex");
    uHasTex_ = gl::glGetUniformLocation(program_, "uHasTex");
    uColorOp_ = gl::glGetUniformLocation(program_, "uColorOp");
    uAlphaOp_ = gl::glGetUniformLocation(program_, "uAlphaOp");
    gl::glGenVertexArrays(1, &vao_);
    gl::glGenBuffers(1, &vbo_);
    gl::glBindVertexArray(vao_);
    gl::glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(refraster::Vertex);
    gl::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    gl::glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    gl::glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    for (GLuint i = 0; i < 3; ++i)
        gl::glEnableVertexAttribArray(i);
    gl::glUseProgram(program_);
    gl::glUniform1i(uTex_, 0);
    gl::glDisable(GL_DEPTH_TEST);
    return true;
}

void SdlDevice::DestroyPipeline()
{
    if (program_ != 0)
        gl::glDeleteProgram(program_);
    if (vbo_ != 0)
        gl::glDeleteBuffers(1, &vbo_);
    if (vao_ != 0)
        gl::glDeleteVertexArrays(1, &vao_);
    program_ = vbo_ = vao_ = 0;
}

void SdlDevice::EnableReference(bool on)
{
    Flush();
    referenceOn_ = on;
    if (on) {
        reference_.assign(640 * 480, 0xFF000000u);
        // Start from what the back buffer holds now.
        std::vector<DWORD> now(640 * 480);
        ReadBackBuffer(now.data());
        reference_.assign(now.begin(), now.end());
    }
}

HRESULT SdlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return states_.SetRenderState(state, value);
}

HRESULT SdlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    return states_.GetRenderState(state, value);
}

HRESULT SdlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    return states_.SetTexture(stage, texture);
}

// One texture stage is drawn: later stages are kept and have no effect.
HRESULT SdlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    return states_.SetTextureStageState(stage, type, value);
}

HRESULT SdlDevice::SetVertexShader(DWORD handle)
{
    vertexShader_ = handle;
    return D3D_OK;
}

SdlDevice::BatchKey SdlDevice::CurrentKey() const
{
    BatchKey k;
    k.texture = states_.Texture(0);
    k.blend = states_.Render(D3DRS_ALPHABLENDENABLE) != 0;
    k.srcBlend = states_.Render(D3DRS_SRCBLEND);
    k.destBlend = states_.Render(D3DRS_DESTBLEND);
    k.blendOp = states_.Render(D3DRS_BLENDOP);
    // Factors and operation do not matter while blending is off.
    if (!k.blend)
        k.srcBlend = k.destBlend = k.blendOp = 0;
    k.cull = states_.Render(D3DRS_CULLMODE);
    k.colorOp = states_.Stage(0, D3DTSS_COLOROP);
    k.colorArg1 = states_.Stage(0, D3DTSS_COLORARG1);
    k.colorArg2 = states_.Stage(0, D3DTSS_COLORARG2);
    k.alphaOp = states_.Stage(0, D3DTSS_ALPHAOP);
    k.alphaArg1 = states_.Stage(0, D3DTSS_ALPHAARG1);
    k.alphaArg2 = states_.Stage(0, D3DTSS_ALPHAARG2);
    return k;
}

void SdlDevice::ApplyKey(const BatchKey& k)
{
    if (k.blend) {
        GLenum src = GlBlendFactor(k.srcBlend), dst = GlBlendFactor(k.destBlend);
        // The BOTH factors set the source and the destination factor together.
        if (k.srcBlend == D3DBLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (k.srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(src, dst);
        gl::glBlendEquation(GlBlendOp(k.blendOp));
    } else {
        gl::glDisable(GL_BLEND);
    }
    // Screen-clockwise triangles are Direct3D's front faces; the flip of y
    // makes them counter-clockwise, GL's front faces.
    if (k.cull == D3DCULL_CCW || k.cull == D3DCULL_CW) {
        gl::glEnable(GL_CULL_FACE);
        gl::glCullFace(k.cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    } else {
        gl::glDisable(GL_CULL_FACE);
    }
    auto* texture = static_cast<SdlTexture*>(memtex::FromBase(k.texture));
    gl::glActiveTexture(GL_TEXTURE0);
    if (texture != nullptr)
        texture->Bind();
    gl::glUniform1i(uHasTex_, texture != nullptr ? 1 : 0);
    gl::glUniform3i(uColorOp_, static_cast<GLint>(k.colorOp), ShaderArg(k.colorArg1), ShaderArg(k.colorArg2));
    gl::glUniform3i(uAlphaOp_, static_cast<GLint>(k.alphaOp), ShaderArg(k.alphaArg1), ShaderArg(k.alphaArg2));
}

void SdlDevice::AppendTriangles(D3DPRIMITIVETYPE type, UINT count, const refraster::Vertex* v)
{
    for (UINT i = 0; i < count; ++i) {
        if (type == D3DPT_TRIANGLELIST) {
            batch_.insert(batch_.end(), {v[3 * i], v[3 * i + 1], v[3 * i + 2]});
        } else if (type == D3DPT_TRIANGLESTRIP) {
            if (i % 2 == 0)
                batch_.insert(batch_.end(), {v[i], v[i + 1], v[i + 2]});
            else
                batch_.insert(batch_.end(), {v[i + 1], v[i], v[i + 2]});
        } else {
            batch_.insert(batch_.end(), {v[0], v[i + 1], v[i + 2]});
        }
    }
}

void SdlDevice::Flush()
{
    if (batch_.empty())
        return;
    gl::glBindFramebuffer(GL_FRAMEBUFFER, Target());
    gl::glViewport(0, 0, 640, 480);
    gl::glUseProgram(program_);
    gl::glBindVertexArray(vao_);
    ApplyKey(batchKey_);
    gl::glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(refraster::Vertex)),
                     batch_.data(), GL_STREAM_DRAW);
    gl::glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
    ++glDraws_;
    batch_.clear();
    if (batchKey_.texture != nullptr)
        batchKey_.texture->Release();
    batchKey_.texture = nullptr;
}

HRESULT SdlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
{
    if (vertices == nullptr || count == 0 || stride != sizeof(refraster::Vertex) || vertexShader_ != 0x144)
        return D3DERR_INVALIDCALL;
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL; // the game draws triangles only
    ++d3dDraws_;
    const auto* v = static_cast<const refraster::Vertex*>(vertices);
    const BatchKey key = CurrentKey();
    // A texture changed since its upload must not change what earlier draws
    // show: they are drawn first, then the new content goes up.
    auto* texture = static_cast<SdlTexture*>(memtex::FromBase(key.texture));
    if (texture != nullptr && texture->NeedsUpload()) {
        Flush();
        gl::glActiveTexture(GL_TEXTURE0);
        texture->Upload();
    }
    if (!batch_.empty() && !(key == batchKey_))
        Flush();
    if (batch_.empty()) {
        batchKey_ = key;
        if (batchKey_.texture != nullptr)
            batchKey_.texture->AddRef();
    }
    AppendTriangles(type, count, v);
    if (referenceOn_)
        refraster::RasterDraw({reference_.data(), 640, 480}, states_.DrawState(), type, count, v);
    return D3D_OK;
}

} // namespace sdlplat
