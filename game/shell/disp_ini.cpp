// disp.ini reading and writing, shared by the game and the launcher.
#include "disp_ini.h"

#include <cctype>
#include <cstdio>

#include "file_read.h"

const char* const kDispIniName = "disp.ini";

namespace {

// One "%s %d\n" record with the token bounded to 511 characters: skips leading
// white space, reads the token (keeping at most 511 characters), then white
// space and a decimal integer, then trailing white space. Returns true when the
// integer was read.
bool ReadRecord(FILE* f, int* value)
{
    char token[512];
    size_t len = 0;
    int c;
    do {
        c = fgetc(f);
    } while (c != EOF && isspace(c));
    if (c == EOF)
        return false;
    while (c != EOF && !isspace(c)) {
        if (len < sizeof token - 1)
            token[len++] = static_cast<char>(c);
        c = fgetc(f);
    }
    token[len] = '\0';
    if (c != EOF)
        ungetc(c, f);
    int v = 0;
    if (fscanf(f, "%d", &v) != 1)
        return false;
    *value = v;
    // The trailing "\n" of the pattern swallows any white space after the value.
    do {
        c = fgetc(f);
    } while (c != EOF && isspace(c));
    if (c != EOF)
        ungetc(c, f);
    return true;
}

} // namespace

int DispIniRead(const char* path, int* fullScreen, int* textureSaving)
{
    FILE* f = FileOpenForReading(path, kSettingsFileMaxBytes);
    if (f == nullptr)
        return 0;
    // Like two scans in a row: a first record that fails to parse leaves the
    // stream where the scan stopped, and the second scan starts from there.
    int count = 0;
    if (ReadRecord(f, fullScreen))
        ++count;
    if (ReadRecord(f, textureSaving))
        ++count;
    fclose(f);
    return count;
}

int DispIniWrite(const char* path, bool fullScreen, bool textureSaving)
{
    FILE* f = fopen(path, "w");
    if (f == nullptr)
        return 1;
    fprintf(f, "FULLSCREEN\t%d\n", fullScreen ? 1 : 0);
    fprintf(f, "TEXMODE\t%d\n", textureSaving ? 1 : 0);
    return fclose(f) == 0 ? 0 : 1;
}
