// zlib's inflate for the web build, on the page's inflater (fflate): the first
// call inflates the whole input (at most kMaxOutput bytes are kept; a longer
// stream is an error, as no image of ours comes near it), later calls hand
// the result out as zlib would, in as many pieces as the caller's buffer takes.
#include "zlib/zlib.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Inflates size bytes at data and keeps the result on the page's side: its
// length, -1 for a damaged or unfinished stream, -2 when it is longer than cap.
EM_JS(int, qz_inflate, (const uint8_t* data, int size, int cap), {
    return Module.qzInflate(HEAPU8.slice(data, data + size), cap);
});
// Copies the kept result to out and lets it go.
EM_JS(void, qz_inflate_take, (uint8_t* out), { Module.qzInflateTake(out); });

namespace {

constexpr int kMaxOutput = 64 << 20;

struct InflateState {
    uint8_t* data = nullptr;
    int size = -1; // -1 until the first call
    int served = 0;
};

} // namespace

extern "C" {

int inflateInit(z_stream* strm)
{
    if (strm == nullptr)
        return Z_STREAM_ERROR;
    strm->state = new (std::nothrow) InflateState;
    strm->total_in = strm->total_out = 0;
    strm->msg = nullptr;
    return strm->state != nullptr ? Z_OK : Z_MEM_ERROR;
}

int inflate(z_stream* strm, int)
{
    if (strm == nullptr || strm->state == nullptr)
        return Z_STREAM_ERROR;
    auto* s = static_cast<InflateState*>(strm->state);
    if (s->size < 0) {
        const int n = qz_inflate(strm->next_in, static_cast<int>(strm->avail_in), kMaxOutput);
        if (n < 0) {
            strm->msg = n == -2 ? "stream too long" : "invalid or incomplete deflate data";
            return Z_DATA_ERROR;
        }
        s->data = static_cast<uint8_t*>(std::malloc(n > 0 ? static_cast<size_t>(n) : 1));
        if (s->data == nullptr)
            return Z_MEM_ERROR;
        qz_inflate_take(s->data);
        s->size = n;
        strm->total_in += strm->avail_in;
        strm->next_in += strm->avail_in;
        strm->avail_in = 0;
    }
    const int left = s->size - s->served;
    if (left > 0 && strm->avail_out == 0)
        return Z_BUF_ERROR;
    const int n = left < static_cast<int>(strm->avail_out) ? left : static_cast<int>(strm->avail_out);
    std::memcpy(strm->next_out, s->data + s->served, static_cast<size_t>(n));
    s->served += n;
    strm->next_out += n;
    strm->avail_out -= static_cast<uInt>(n);
    strm->total_out += static_cast<uLong>(n);
    return s->served == s->size ? Z_STREAM_END : Z_OK;
}

int inflateEnd(z_stream* strm)
{
    if (strm == nullptr || strm->state == nullptr)
        return Z_STREAM_ERROR;
    auto* s = static_cast<InflateState*>(strm->state);
    std::free(s->data);
    delete s;
    strm->state = nullptr;
    return Z_OK;
}

} // extern "C"
