// FZL decoding. The files come from disk and may be damaged or hostile: every
// size is checked before it is used to allocate, read or write.
#include "gfx/fzl.h"

#include "winpath.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint8_t N4(unsigned v) { return static_cast<uint8_t>((v * 15 + 127) / 255); }

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool FileSize(const char* path, uint64_t* size)
{
    struct stat st;
    if (stat(WinPathToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

uint32_t ImageBytes(const FzlHeader& h) { return 4 * h.width * h.height; }

// zlib cannot expand a stream by more than about 1032:1, so a dataSize beyond
// that is more than the file can justify. A dataSize smaller than the image
// cannot be interleaved; a larger one is allowed (files exist that claim a
// few bytes more than their planes), and only the image's bytes are kept.
bool SizesAcceptable(const char* path, const FzlHeader& h)
{
    if (h.bitDepth != 32 || h.width == 0 || h.height == 0 || h.width > kFzlMaxDimension ||
        h.height > kFzlMaxDimension)
        return false;
    if (h.dataSize < ImageBytes(h))
        return false;
    uint64_t size;
    if (!FileSize(path, &size) || size <= kFzlHeaderSize)
        return false;
    return h.dataSize <= (size - kFzlHeaderSize) * 1032 + 1024;
}

// The 16-bit A4R4G4B4 value of one B, G, R, A pixel: alpha truncated, the
// colours rounded (textures) or truncated (surfaces).
uint16_t ToA4R4G4B4(const uint8_t* p, bool roundColours)
{
    if (roundColours)
        return static_cast<uint16_t>(((p[3] >> 4) << 12) | (Nibble4[p[2]] << 8) | (Nibble4[p[1]] << 4) | Nibble4[p[0]]);
    return static_cast<uint16_t>(((p[3] >> 4) << 12) | ((p[2] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[0] >> 4));
}

void WriteRows(const FzlHeader& h, const uint8_t* pixels, D3DFORMAT format, const D3DLOCKED_RECT& locked,
               bool roundColours)
{
    for (uint32_t y = 0; y < h.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        const uint8_t* src = pixels + static_cast<size_t>(y) * h.width * 4;
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
            std::memcpy(row, src, static_cast<size_t>(h.width) * 4);
        } else if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4) {
            for (uint32_t x = 0; x < h.width; ++x) {
                const uint16_t v = ToA4R4G4B4(src + x * 4, roundColours);
                row[x * 2] = static_cast<uint8_t>(v);
                row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
            }
        }
    }
}

// Level or surface: the description must match the image exactly before
// anything is written through the lock.
template <class Lockable>
bool FzlFill(const char* path, Lockable lockable, bool roundColours)
{
    FzlHeader h;
    uint8_t* pixels = FzlDecode(path, &h);
    if (pixels == nullptr)
        return false;
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    bool ok = SUCCEEDED(lockable.Desc(&desc)) && desc.Width == h.width && desc.Height == h.height &&
              SUCCEEDED(lockable.Lock(&locked));
    if (ok) {
        WriteRows(h, pixels, desc.Format, locked, roundColours);
        lockable.Unlock();
    }
    delete[] pixels;
    return ok;
}

struct TextureLevel0 {
    IDirect3DTexture8* t;
    HRESULT Desc(D3DSURFACE_DESC* d) { return t->GetLevelDesc(0, d); }
    HRESULT Lock(D3DLOCKED_RECT* r) { return t->LockRect(0, r, nullptr, 0); }
    void Unlock() { t->UnlockRect(0); }
};

struct Surface {
    IDirect3DSurface8* s;
    HRESULT Desc(D3DSURFACE_DESC* d) { return s->GetDesc(d); }
    HRESULT Lock(D3DLOCKED_RECT* r) { return s->LockRect(r, nullptr, 0); }
    void Unlock() { s->UnlockRect(); }
};

} // namespace

#define QZ_N4_ROW(b)                                                                                          \
    N4(b + 0), N4(b + 1), N4(b + 2), N4(b + 3), N4(b + 4), N4(b + 5), N4(b + 6), N4(b + 7), N4(b + 8),         \
        N4(b + 9), N4(b + 10), N4(b + 11), N4(b + 12), N4(b + 13), N4(b + 14), N4(b + 15)
const uint8_t Nibble4[256] = {QZ_N4_ROW(0),   QZ_N4_ROW(16),  QZ_N4_ROW(32),  QZ_N4_ROW(48),
                              QZ_N4_ROW(64),  QZ_N4_ROW(80),  QZ_N4_ROW(96),  QZ_N4_ROW(112),
                              QZ_N4_ROW(128), QZ_N4_ROW(144), QZ_N4_ROW(160), QZ_N4_ROW(176),
                              QZ_N4_ROW(192), QZ_N4_ROW(208), QZ_N4_ROW(224), QZ_N4_ROW(240)};
#undef QZ_N4_ROW

bool FzlReadHeader(const char* path, uint8_t header[kFzlHeaderSize])
{
    std::memset(header, 0, kFzlHeaderSize);
    FILE* f = WinFileOpen(path, "rb");
    if (f == nullptr)
        return false;
    const size_t n = std::fread(header, 1, kFzlHeaderSize, f);
    std::fclose(f);
    return n == kFzlHeaderSize && header[0] == 'F' && header[1] == 'Z' && header[2] == 'L';
}

bool FzlGetInfo(const char* path, uint32_t* width, uint32_t* height, uint32_t* bitDepth, uint32_t* aux)
{
    uint8_t header[kFzlHeaderSize];
    const bool ok = FzlReadHeader(path, header);
    if (width != nullptr)
        *width = ReadLe32(header + 24);
    if (height != nullptr)
        *height = ReadLe32(header + 28);
    if (bitDepth != nullptr)
        *bitDepth = ReadLe32(header + 16);
    if (aux != nullptr)
        *aux = ReadLe32(header + 20);
    return ok;
}

namespace {

// Inflates the payload: the first `keep` bytes into dest, the rest only
// counted, so a stream longer than the image costs no buffer of its size.
// The stream must end within `limit` bytes, as uncompress demands of a
// buffer of that size. The content's length, or 0 on failure.
uint32_t InflatePayload(const char* path, uint8_t* dest, uint32_t keep, uint32_t limit)
{
    uint64_t size;
    if (!FileSize(path, &size) || size <= kFzlHeaderSize || size - kFzlHeaderSize > 0xFFFFFFFFu)
        return 0;
    std::vector<uint8_t> payload;
    try {
        payload.resize(static_cast<size_t>(size - kFzlHeaderSize));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    FILE* f = WinFileOpen(path, "rb");
    if (f == nullptr)
        return 0;
    const bool read = std::fseek(f, kFzlHeaderSize, SEEK_SET) == 0 &&
                      std::fread(payload.data(), 1, payload.size(), f) == payload.size();
    std::fclose(f);
    if (!read)
        return 0;

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = payload.data();
    z.avail_in = static_cast<uInt>(payload.size());
    uint8_t spill[16384];
    uint64_t total = 0;
    int status = Z_OK;
    // Like uncompress, a full buffer still gets one call with no room: the
    // stream may end there, or it wants more room and is too long.
    while (status == Z_OK) {
        const bool keeping = total < keep;
        const uint64_t room = keeping ? keep - total : limit - total;
        z.next_out = keeping ? dest + total : spill;
        z.avail_out = static_cast<uInt>(keeping ? room : std::min<uint64_t>(room, sizeof spill));
        const uInt before = z.avail_out;
        status = inflate(&z, Z_NO_FLUSH);
        total += before - z.avail_out;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        return 0;
    return static_cast<uint32_t>(total);
}

} // namespace

uint32_t FzlReadPlanes(const char* path, uint8_t* dest, uint32_t dataSize)
{
    return InflatePayload(path, dest, dataSize, dataSize);
}

namespace {
bool ReadCheckedHeader(const char* path, FzlHeader* h)
{
    uint8_t raw[kFzlHeaderSize];
    if (!FzlReadHeader(path, raw))
        return false;
    *h = {ReadLe32(raw + 12), ReadLe32(raw + 16), ReadLe32(raw + 20), ReadLe32(raw + 24), ReadLe32(raw + 28)};
    return SizesAcceptable(path, *h);
}
} // namespace

bool FzlCheckFile(const char* path)
{
    FzlHeader h;
    return ReadCheckedHeader(path, &h);
}

uint8_t* FzlDecode(const char* path, FzlHeader* header)
{
    FzlHeader h;
    if (!ReadCheckedHeader(path, &h))
        return nullptr;
    const uint32_t bytes = ImageBytes(h);
    uint8_t* planes = new (std::nothrow) uint8_t[bytes]();
    uint8_t* pixels = new (std::nothrow) uint8_t[bytes]();
    // With a dataSize beyond the image, the stream must still hold the whole
    // image; the bytes past it are ignored.
    const uint32_t length = planes != nullptr && pixels != nullptr ? InflatePayload(path, planes, bytes, h.dataSize) : 0;
    if (length == 0 || (h.dataSize > bytes && length < bytes)) {
        delete[] planes;
        delete[] pixels;
        return nullptr;
    }
    const size_t n = static_cast<size_t>(h.width) * h.height;
    for (size_t i = 0; i < n; ++i) {
        pixels[4 * i] = planes[i];
        pixels[4 * i + 1] = planes[n + i];
        pixels[4 * i + 2] = planes[2 * n + i];
        pixels[4 * i + 3] = planes[3 * n + i];
    }
    delete[] planes;
    if (header != nullptr)
        *header = h;
    return pixels;
}

bool FzlToTexture(const char* path, IDirect3DTexture8* texture)
{
    return texture != nullptr && FzlFill(path, TextureLevel0{texture}, true);
}

bool FzlToSurface(const char* path, IDirect3DSurface8* surface)
{
    return surface != nullptr && FzlFill(path, Surface{surface}, false);
}
