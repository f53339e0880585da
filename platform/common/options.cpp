// options.ini reading and writing: strict, so that a damaged file can never
// half-apply; the defaults are the game as designed (640x480, sharp, full volume).
#include "options.h"

#include <cstdio>
#include <cstring>

#include "file_read.h"

const char* const kOptionsIniName = "options.ini";

namespace {

// Five short lines; anything much longer is not a file we wrote.
const unsigned long kMaxFileBytes = 1024;

struct OptionsKey {
    const char* name;
    int Options::*field;
    int low, high;
    bool required; // false: a later addition, which older files lack
};

const OptionsKey kKeys[] = {
    {"WINDOWSCALE", &Options::windowScale, 0, 3, true},
    {"SMOOTH", &Options::smooth, 0, 1, true},
    {"MUSICVOLUME", &Options::musicVolume, 0, 100, true},
    {"SEVOLUME", &Options::effectsVolume, 0, 100, true},
    {"HITBOX", &Options::hitBox, 0, 1, false},
};
const int kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// One line without its '\n': "<key> <digits>" with blanks around. Fills *key
// and *value; false when the line has any other shape.
bool OptionsParseLine(const char* p, const char* end, int* key, int* value)
{
    while (p < end && IsBlank(*p))
        ++p;
    const char* name = p;
    while (p < end && !IsBlank(*p))
        ++p;
    size_t nameLength = static_cast<size_t>(p - name);
    *key = -1;
    for (int k = 0; k < kKeyCount; ++k) {
        if (std::strlen(kKeys[k].name) == nameLength &&
            std::memcmp(kKeys[k].name, name, nameLength) == 0)
            *key = k;
    }
    if (*key < 0 || p == end || !IsBlank(*p))
        return false;
    while (p < end && IsBlank(*p))
        ++p;
    int v = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        // Four digits are more than any value in range; stop before overflow.
        if (++digits > 4)
            return false;
        v = v * 10 + (*p - '0');
        ++p;
    }
    while (p < end && IsBlank(*p))
        ++p;
    if (digits == 0 || p != end)
        return false;
    *value = v;
    return true;
}

} // namespace

bool OptionsParse(const char* text, unsigned long length, Options* out)
{
    Options read;
    bool seen[kKeyCount] = {};
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (lineEnd == nullptr)
            lineEnd = end;
        const char* q = p;
        while (q < lineEnd && IsBlank(*q))
            ++q;
        if (q < lineEnd) {
            int key = -1;
            int value = 0;
            if (!OptionsParseLine(p, lineEnd, &key, &value) || seen[key] ||
                value < kKeys[key].low || value > kKeys[key].high) {
                *out = Options();
                return false;
            }
            seen[key] = true;
            read.*kKeys[key].field = value;
        }
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    for (int k = 0; k < kKeyCount; ++k) {
        if (!seen[k] && kKeys[k].required) {
            *out = Options();
            return false;
        }
    }
    *out = read;
    return true;
}

bool OptionsRead(const char* path, Options* out)
{
    *out = Options();
    FILE* f = FileOpenForReading(path, kMaxFileBytes + 1);
    if (f == nullptr)
        return false;
    char text[kMaxFileBytes + 1];
    size_t length = std::fread(text, 1, sizeof text, f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A NUL inside is binary damage, not text.
    if (failed || length > kMaxFileBytes || std::memchr(text, '\0', length) != nullptr)
        return false;
    return OptionsParse(text, length, out);
}

int OptionsWrite(const char* path, const Options& options)
{
    FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return 1;
    for (const OptionsKey& key : kKeys) {
        int v = options.*key.field;
        v = v < key.low ? key.low : (v > key.high ? key.high : v);
        if (!key.required && v == 0)
            continue;
        std::fprintf(f, "%s\t%d\n", key.name, v);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

const Options& OptionsForThisRun()
{
    static Options options;
    static bool read = false;
    if (!read) {
        OptionsRead(kOptionsIniName, &options);
        read = true;
    }
    return options;
}
