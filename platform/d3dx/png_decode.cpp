// PNG decoding through libpng from a memory buffer, errors by longjmp.
#include "png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace pngdec {

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > r->size - r->pos)
        png_error(png, "truncated");
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

void Quiet(png_structp, png_const_charp) {}

void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything becomes 8-bit RGBA: palette and grey expanded, 16 bits
// stripped, tRNS turned into alpha, opaque alpha added where none is.
void Expand(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// On a little-endian machine the bytes B, G, R, A are the ARGB word itself:
// libpng writes the pixels straight into the image.
constexpr bool kArgbBytesAreBgra = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

bool DecodeInto(png_structp png, png_infop info, Reader* reader, Image* out, std::vector<uint8_t>* rgba,
                std::vector<png_bytep>* rows)
{
    png_set_read_fn(png, reader, ReadBytes);
    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || static_cast<size_t>(w) * h > kMaxPixels)
        return false;
    if (kArgbBytesAreBgra)
        png_set_bgr(png);
    Expand(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        return false;
    uint8_t* pixels;
    if (kArgbBytesAreBgra) {
        out->argb.resize(static_cast<size_t>(w) * h);
        pixels = reinterpret_cast<uint8_t*>(out->argb.data());
    } else {
        rgba->resize(static_cast<size_t>(w) * h * 4);
        pixels = rgba->data();
    }
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        (*rows)[y] = pixels + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows->data());
    out->width = w;
    out->height = h;
    return true;
}

} // namespace

bool PngDecode(const uint8_t* data, size_t size, Image* out)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
#if defined(PNG_IGNORE_ADLER32)
    // Every chunk's CRC, which libpng checks, already covers the compressed
    // image data; zlib's own checksum of the inflated bytes would cost a tenth
    // of the decoding again (the start-up decodes 4 million pixels).
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    Reader reader{data, size, 0};
    // Kept outside the setjmp frame: a longjmp skips no destructor of theirs.
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0)
        ok = DecodeInto(png, info, &reader, out, &rgba, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out->argb.clear();
        return false;
    }
    if (kArgbBytesAreBgra)
        return true;
    out->argb.resize(static_cast<size_t>(out->width) * out->height);
    for (size_t i = 0; i < out->argb.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        out->argb[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

} // namespace pngdec
