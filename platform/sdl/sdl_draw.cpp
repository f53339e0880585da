// Drawing on the GL device: render and texture-stage states, pre-transformed
// triangles of the format 0x144, and batching. Each texture-stage combination
// gets its own small program (a software renderer pays for every branch on
// every pixel); the frame's draws are kept as batches of equal GL state and
// handed to GL with one vertex upload when the frame is shown, read or
// cleared, or a texture changes.
#include "sdl_d3d.h"

#include "sdl_internal.h"
#include "sdl_texture.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace sdlplat {

namespace {

const char* const kVertexShader = R"(
in vec2 aPos;
in vec4 aColor;
in vec2 aUv;
in float aLayer;
QZ_LINEAR out vec4 vColor;
QZ_LINEAR out vec2 vUv;
flat out float vLayer;
void main()
{
    // Direct3D puts pixel centres on whole numbers and GL on halves. The extra
    // 1/256 pixel toward the top-left settles edges that pass exactly through a
    // centre the way Direct3D's top-left rule does. GL's rows run bottom up.
    vec2 p = aPos + vec2(0.5 - 1.0 / 256.0);
    gl_Position = vec4(p.x / 320.0 - 1.0, 1.0 - p.y / 240.0, 0.0, 1.0);
    vColor = aColor.zyxw; // the vertex colour is stored B, G, R, A
    vUv = aUv;
    vLayer = aLayer;
}
)";

// A texture-stage combination as one number: whether a texture is bound, and
// the colour and alpha operations of stage 0 with whether each argument is the
// texture (otherwise the vertex colour).
uint32_t Variant(bool hasTexture, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1,
                 DWORD alphaArg2)
{
    // Operations the shaders do not know modulate, as Direct3D's default does.
    auto op = [](DWORD o) -> uint32_t {
        return o >= D3DTOP_DISABLE && o <= D3DTOP_ADD ? o : static_cast<uint32_t>(D3DTOP_MODULATE);
    };
    auto tex = [](DWORD a) -> uint32_t { return (a & 0xF) == D3DTA_TEXTURE ? 1 : 0; };
    // A disabled colour stage disables the alpha stage with it.
    const uint32_t c = op(colorOp);
    const uint32_t a = c == D3DTOP_DISABLE ? static_cast<uint32_t>(D3DTOP_DISABLE) : op(alphaOp);
    return (hasTexture ? 1u : 0u) | c << 1 | tex(colorArg1) << 4 | tex(colorArg2) << 5 | a << 6 |
           tex(alphaArg1) << 9 | tex(alphaArg2) << 10;
}

// Set on a combination whose every vertex is opaque white: the vertex colour is
// then the constant 1, which multiplies exactly, and the program saves
// interpolating it across every pixel.
constexpr uint32_t kWhiteVertices = 1u << 11;

std::string OpExpression(uint32_t op, bool arg1IsTexture, bool arg2IsTexture, const std::string& diffuse)
{
    const std::string a1 = arg1IsTexture ? "t" : diffuse, a2 = arg2IsTexture ? "t" : diffuse;
    switch (op) {
    case D3DTOP_DISABLE: return diffuse;
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE2X: return "min(" + a1 + " * " + a2 + " * 2.0, vec4(1.0))";
    case D3DTOP_MODULATE4X: return "min(" + a1 + " * " + a2 + " * 4.0, vec4(1.0))";
    case D3DTOP_ADD: return "min(" + a1 + " + " + a2 + ", vec4(1.0))";
    default: return a1 + " * " + a2;
    }
}

// The fragment shader of one combination: straight-line code, no uniforms but
// the sampler. Without a texture the texture's colour is a constant white.
std::string FragmentShader(uint32_t variant)
{
    const bool hasTexture = (variant & 1) != 0;
    const std::string diffuse = (variant & kWhiteVertices) != 0 ? "vec4(1.0)" : "vColor";
    const std::string colour = OpExpression((variant >> 1) & 7, (variant >> 4) & 1, (variant >> 5) & 1, diffuse);
    const std::string alpha = OpExpression((variant >> 6) & 7, (variant >> 9) & 1, (variant >> 10) & 1, diffuse);
    std::string s = "QZ_LINEAR in vec4 vColor;\nQZ_LINEAR in vec2 vUv;\nflat in float vLayer;\nout vec4 fragColor;\n";
    if (hasTexture)
        s += "uniform highp sampler2DArray uTex;\n";
    s += "void main()\n{\n";
    s += hasTexture ? "    vec4 t = texture(uTex, vec3(vUv, vLayer));\n" : "    const vec4 t = vec4(1.0);\n";
    if (colour == alpha)
        s += "    fragColor = " + colour + ";\n";
    else
        s += "    fragColor = vec4((" + colour + ").rgb, (" + alpha + ").a);\n";
    return s + "}\n";
}

GLuint CompileShader(GLenum type, const char* body)
{
    // w is 1 everywhere: linear interpolation saves a software renderer the
    // perspective divide of every input of every pixel. GLSL ES lacks the
    // qualifier (and its renderers do not need the help).
    const char* header = GlIsEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n#define QZ_LINEAR\n"
                                  : "#version 330 core\n#define QZ_LINEAR noperspective\n";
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

} // namespace

bool SdlDevice::GlState::operator==(const GlState& o) const
{
    return variant == o.variant && texture == o.texture && blend == o.blend && srcFactor == o.srcFactor &&
           destFactor == o.destFactor && equation == o.equation && cull == o.cull;
}

bool SdlDevice::CreatePipeline(bool gameProgramsNow)
{
    glVertexShader_ = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    if (glVertexShader_ == 0)
        return false;
    gl::glGenVertexArrays(1, &vao_);
    gl::glGenBuffers(1, &vbo_);
    gl::glBindVertexArray(vao_);
    gl::glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(GlVertex);
    gl::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, x)));
    gl::glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(GlVertex, diffuse)));
    gl::glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, u)));
    gl::glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, layer)));
    for (GLuint i = 0; i < 4; ++i)
        gl::glEnableVertexAttribArray(i);
    gl::glDisable(GL_DEPTH_TEST);
    if (!gameProgramsNow)
        return true;
    // The combinations the game's primitives set: a tinted texture and a
    // Gouraud-shaded fill. Others are made when first drawn.
    Program(Variant(true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE));
    Program(Variant(false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                    D3DTA_CURRENT));
    for (const auto& p : programs_)
        if (p.second == 0)
            return false;
    return true;
}

GLuint SdlDevice::Program(uint32_t variant)
{
    auto found = programs_.find(variant);
    if (found != programs_.end())
        return found->second;
    GLuint program = 0;
    const std::string body = FragmentShader(variant);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, body.c_str());
    if (fs != 0) {
        program = gl::glCreateProgram();
        gl::glAttachShader(program, glVertexShader_);
        gl::glAttachShader(program, fs);
        gl::glBindAttribLocation(program, 0, "aPos");
        gl::glBindAttribLocation(program, 1, "aColor");
        gl::glBindAttribLocation(program, 2, "aUv");
        gl::glBindAttribLocation(program, 3, "aLayer");
        gl::glLinkProgram(program);
        gl::glDeleteShader(fs);
        GLint ok = 0;
        gl::glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            fprintf(stderr, "quilzold: shaders do not link\n");
            gl::glDeleteProgram(program);
            program = 0;
        } else if (variant & 1) {
            gl::glUseProgram(program);
            gl::glUniform1i(gl::glGetUniformLocation(program, "uTex"), 0);
        }
    }
    // A combination that cannot be made stays 0: its draws show nothing.
    programs_[variant] = program;
    return program;
}

// The CPU path's buffer is shown as one texture over one triangle that covers
// the viewport; the vertices come from their index, so no buffer is needed.
bool SdlDevice::CreateCpuPresenter()
{
    static const char* const kVertex = R"(
out vec2 vUv;
void main()
{
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    vUv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); // the buffer's top row first
}
)";
    static const char* const kFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform highp sampler2D uTex;
void main() { fragColor = texture(uTex, vUv).bgra; }
)";
    GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertex), fs = CompileShader(GL_FRAGMENT_SHADER, kFragment);
    if (vs != 0 && fs != 0) {
        cpuProgram_ = gl::glCreateProgram();
        gl::glAttachShader(cpuProgram_, vs);
        gl::glAttachShader(cpuProgram_, fs);
        gl::glLinkProgram(cpuProgram_);
        GLint ok = 0;
        gl::glGetProgramiv(cpuProgram_, GL_LINK_STATUS, &ok);
        if (!ok) {
            gl::glDeleteProgram(cpuProgram_);
            cpuProgram_ = 0;
        }
    }
    if (vs != 0)
        gl::glDeleteShader(vs);
    if (fs != 0)
        gl::glDeleteShader(fs);
    if (cpuProgram_ == 0)
        return false;
    gl::glUseProgram(cpuProgram_);
    gl::glUniform1i(gl::glGetUniformLocation(cpuProgram_, "uTex"), 0);
    gl::glGenVertexArrays(1, &cpuVao_);
    gl::glGenTextures(1, &cpuTexture_);
    gl::glActiveTexture(GL_TEXTURE0);
    gl::glBindTexture(GL_TEXTURE_2D, cpuTexture_);
    gl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    cpuFilter_ = 0;
    return true;
}

void SdlDevice::DestroyCpuPresenter()
{
    if (cpuProgram_ != 0)
        gl::glDeleteProgram(cpuProgram_);
    if (cpuTexture_ != 0)
        gl::glDeleteTextures(1, &cpuTexture_);
    if (cpuVao_ != 0)
        gl::glDeleteVertexArrays(1, &cpuVao_);
    cpuProgram_ = cpuTexture_ = cpuVao_ = 0;
}

void SdlDevice::DestroyPipeline()
{
    for (auto& p : programs_)
        if (p.second != 0)
            gl::glDeleteProgram(p.second);
    programs_.clear();
    if (glVertexShader_ != 0)
        gl::glDeleteShader(glVertexShader_);
    if (vbo_ != 0)
        gl::glDeleteBuffers(1, &vbo_);
    if (vao_ != 0)
        gl::glDeleteVertexArrays(1, &vao_);
    glVertexShader_ = vbo_ = vao_ = 0;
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

SdlDevice::GlState SdlDevice::CurrentState(uint32_t variant, GLuint texture) const
{
    GlState g;
    g.variant = variant;
    g.texture = texture;
    g.blend = states_.Render(D3DRS_ALPHABLENDENABLE) != 0;
    if (g.blend) {
        const DWORD src = states_.Render(D3DRS_SRCBLEND), dest = states_.Render(D3DRS_DESTBLEND);
        g.srcFactor = GlBlendFactor(src);
        g.destFactor = GlBlendFactor(dest);
        // The BOTH factors set the source and the destination factor together.
        if (src == D3DBLEND_BOTHSRCALPHA) {
            g.srcFactor = GL_SRC_ALPHA;
            g.destFactor = GL_ONE_MINUS_SRC_ALPHA;
        } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
            g.srcFactor = GL_ONE_MINUS_SRC_ALPHA;
            g.destFactor = GL_SRC_ALPHA;
        }
        g.equation = GlBlendOp(states_.Render(D3DRS_BLENDOP));
        // source x 1 +/- destination x 0 is the source: blending would only
        // read the destination to throw it away.
        if (g.srcFactor == GL_ONE && g.destFactor == GL_ZERO &&
            (g.equation == GL_FUNC_ADD || g.equation == GL_FUNC_SUBTRACT))
            g.blend = false;
    }
    if (!g.blend)
        g.srcFactor = g.destFactor = g.equation = 0;
    g.cull = states_.Render(D3DRS_CULLMODE);
    if (g.cull != D3DCULL_CW && g.cull != D3DCULL_CCW)
        g.cull = D3DCULL_NONE;
    return g;
}

void SdlDevice::Apply(const GlState& g, GLuint program, const GlState* previous, GLuint previousProgram)
{
    if (previous == nullptr || previousProgram != program)
        gl::glUseProgram(program);
    if (g.texture != 0 && (previous == nullptr || previous->texture != g.texture))
        gl::glBindTexture(GL_TEXTURE_2D_ARRAY, g.texture);
    if (previous == nullptr || previous->blend != g.blend) {
        if (g.blend)
            gl::glEnable(GL_BLEND);
        else
            gl::glDisable(GL_BLEND);
    }
    if (g.blend && (previous == nullptr || !previous->blend || previous->srcFactor != g.srcFactor ||
                    previous->destFactor != g.destFactor))
        gl::glBlendFunc(g.srcFactor, g.destFactor);
    if (g.blend && (previous == nullptr || !previous->blend || previous->equation != g.equation))
        gl::glBlendEquation(g.equation);
    if (previous == nullptr || previous->cull != g.cull) {
        // Screen-clockwise triangles are Direct3D's front faces; the flip of y
        // makes them counter-clockwise, GL's front faces.
        if (g.cull == D3DCULL_CCW || g.cull == D3DCULL_CW) {
            gl::glEnable(GL_CULL_FACE);
            gl::glCullFace(g.cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        } else {
            gl::glDisable(GL_CULL_FACE);
        }
    }
}

void SdlDevice::AppendTriangles(D3DPRIMITIVETYPE type, UINT count, const refraster::Vertex* v, float layer)
{
    auto put = [&](const refraster::Vertex& a) { vertices_.push_back({a.x, a.y, a.diffuse, a.u, a.v, layer}); };
    for (UINT i = 0; i < count; ++i) {
        if (type == D3DPT_TRIANGLELIST) {
            put(v[3 * i]);
            put(v[3 * i + 1]);
            put(v[3 * i + 2]);
        } else if (type == D3DPT_TRIANGLESTRIP) {
            put(v[i + (i % 2)]);
            put(v[i + 1 - (i % 2)]);
            put(v[i + 2]);
        } else {
            put(v[0]);
            put(v[i + 1]);
            put(v[i + 2]);
        }
    }
}

void SdlDevice::Flush()
{
    if (batches_.empty()) {
        SdlTexture::HandedOver();
        return;
    }
    gl::glBindFramebuffer(GL_FRAMEBUFFER, Target());
    gl::glViewport(0, 0, 640, 480);
    gl::glBindVertexArray(vao_);
    gl::glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(GlVertex)), vertices_.data(),
                     GL_STREAM_DRAW);
    gl::glActiveTexture(GL_TEXTURE0);
    const GlState* previous = nullptr;
    GLuint previousProgram = 0;
    for (const GlBatch& b : batches_) {
        const GLuint program = Program(b.white ? b.state.variant | kWhiteVertices : b.state.variant);
        if (program == 0)
            continue;
        Apply(b.state, program, previous, previousProgram);
        previous = &b.state;
        previousProgram = program;
        gl::glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++glDraws_;
    }
    batches_.clear();
    vertices_.clear();
    SdlTexture::HandedOver();
}

HRESULT SdlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
{
    if (const HRESULT hr = CheckTriangleDraw(type, count, vertices, stride); hr != D3D_OK)
        return hr;
    ++d3dDraws_;
    const auto* v = static_cast<const refraster::Vertex*>(vertices);
    if (cpu_) {
        const CpuTexels texels =
            qzplat::CpuTexture::TexelsOf(static_cast<SdlTexture*>(memtex::FromBase(states_.Texture(0))));
        const refraster::DrawState state = states_.DrawState();
        cpu_->Draw(state, texels, type, count, v);
        if (referenceOn_)
            refraster::RasterDraw({reference_.data(), 640, 480}, state, type, count, v);
        return D3D_OK;
    }
    // A texture changed since its upload must not change what earlier draws
    // show: they go to GL first, then the new content goes up.
    auto* texture = static_cast<SdlTexture*>(memtex::FromBase(states_.Texture(0)));
    if (texture != nullptr && texture->NeedsUpload()) {
        if (texture->UploadOverwrites())
            Flush();
        gl::glActiveTexture(GL_TEXTURE0);
        texture->Upload();
    }
    const uint32_t variant =
        Variant(texture != nullptr, states_.Stage(0, D3DTSS_COLOROP), states_.Stage(0, D3DTSS_COLORARG1),
                states_.Stage(0, D3DTSS_COLORARG2), states_.Stage(0, D3DTSS_ALPHAOP),
                states_.Stage(0, D3DTSS_ALPHAARG1), states_.Stage(0, D3DTSS_ALPHAARG2));
    const GlState state = CurrentState(variant, texture != nullptr ? texture->ArrayName() : 0);
    if (batches_.empty() || !(batches_.back().state == state))
        batches_.push_back({state, static_cast<GLint>(vertices_.size()), 0, true});
    const size_t before = vertices_.size();
    AppendTriangles(type, count, v, texture != nullptr ? static_cast<float>(texture->Layer()) : 0.0f);
    GlBatch& batch = batches_.back();
    batch.count += static_cast<GLsizei>(vertices_.size() - before);
    // Whether the vertices are white never splits a batch: it only lets a
    // batch that is white throughout use the cheaper program.
    for (size_t i = before; i < vertices_.size() && batch.white; ++i)
        batch.white = vertices_[i].diffuse == 0xFFFFFFFFu;
    if (referenceOn_)
        refraster::RasterDraw({reference_.data(), 640, 480}, states_.DrawState(), type, count, v);
    return D3D_OK;
}

} // namespace sdlplat
