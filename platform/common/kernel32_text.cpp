// The wide-string conversions and the working folder of kernel32. The "ANSI
// code page" is UTF-8 here; wide strings are UTF-16 as on the original platform.
#include <cstring>
#include <unistd.h>

#include "win32.h"

// Decodes UTF-8 into UTF-16 whatever the code page; a negative count takes the text through its
// NUL, which is converted and counted too. With wideCount zero or less nothing is written and the
// result is the number of UTF-16 units needed; otherwise too small an output or a bad byte gives
// 0.
int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int count, LPWSTR wide, int wideCount)
{
    if (text == nullptr)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const size_t n = count < 0 ? std::strlen(text) + 1 : static_cast<size_t>(count);
    int written = 0;
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        // The lead byte's top bits give the count of continuation bytes: 110xxxxx one, 1110xxxx
        // two, 11110xxx three; a lone continuation byte, or 0xF8 and above, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A lead byte must be valid and its continuation bytes inside the input.
        if (extra < 0 || i + static_cast<size_t>(extra) >= n + (extra == 0 ? 1 : 0))
            return 0;
        // The lead byte keeps only its payload bits: 0x1F for two-byte forms, 0x0F for three, 0x07
        // for four.
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        i += 1 + extra;
        // A code point past 0xFFFF becomes a surrogate pair. Example: U+1F600 less 0x10000 is
        // 0xF600, giving 0xD83D and 0xDE00.
        const int units = cp >= 0x10000 ? 2 : 1;
        if (wideCount > 0) {
            if (written + units > wideCount)
                return 0;
            if (units == 2) {
                wide[written] = static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
                wide[written + 1] = static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                wide[written] = static_cast<WCHAR>(cp);
            }
        }
        written += units;
    }
    return written;
}

// Encodes UTF-16 as UTF-8 and sets *usedDefault to FALSE; counting, the negative-count NUL and the
// 0 for too small an output work as in MultiByteToWideChar.
int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideCount, LPSTR text, int count, LPCSTR,
                               BOOL* usedDefault)
{
    if (usedDefault != nullptr)
        *usedDefault = FALSE;
    if (wide == nullptr)
        return 0;
    size_t n = 0;
    if (wideCount < 0) {
        while (wide[n] != 0)
            ++n;
        ++n;
    } else {
        n = static_cast<size_t>(wideCount);
    }
    int written = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned cp = wide[i];
        // A high surrogate joins the next unit only when that is a low surrogate; an unpaired
        // surrogate is encoded on its own in the three-byte form.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
        unsigned char out[4];
        int len = 0;
        if (cp < 0x80) {
            out[len++] = static_cast<unsigned char>(cp);
        } else if (cp < 0x800) {
            out[len++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            out[len++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out[len++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            out[len++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            out[len++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            out[len++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            out[len++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            out[len++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            out[len++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
        if (count > 0) {
            if (written + len > count)
                return 0;
            std::memcpy(text + written, out, static_cast<size_t>(len));
        }
        written += len;
    }
    return written;
}

// Returns the length without the NUL when the path fits, or the size needed with the NUL when
// buffer is null or too small, so a caller can size a buffer and call again.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    char path[4096];
    if (getcwd(path, sizeof path) == nullptr)
        return 0;
    const DWORD length = static_cast<DWORD>(std::strlen(path));
    if (buffer == nullptr || length + 1 > size)
        return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}
