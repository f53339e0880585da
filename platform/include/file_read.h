// Opening a small file the player keeps (disp.ini, key.ini, options.ini,
// ranking.qzr) for reading, safely: only a regular file is read (a FIFO would
// block the start before the first frame, /dev/zero would never end), and no
// more than a settings file's sane size of it. Shared by the game, the
// backends and the launcher; header-only, so nothing more is linked.
#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The first maxBytes bytes of the file `path` (a native name) into *bytes;
// false with errno set when the file is missing (ENOENT), cannot be read
// (EACCES, EISDIR, ...) or is no regular file (ENODEV: a FIFO, a device, a
// socket; never opened in a way that blocks).
inline bool FileReadBytes(const char* path, size_t maxBytes, std::string* bytes)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return false;
    }
    // O_NONBLOCK: should a FIFO have taken its place since, opening it does
    // not wait for a writer; fstat then refuses it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = ENODEV;
        return false;
    }
    bytes->clear();
    char block[4096];
    while (bytes->size() < maxBytes) {
        const size_t want = maxBytes - bytes->size() < sizeof block ? maxBytes - bytes->size() : sizeof block;
        const ssize_t n = read(fd, block, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        if (n == 0)
            break;
        bytes->append(block, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// The same bytes as a stream in memory (fclose frees it); nullptr with errno
// set as FileReadBytes sets it.
inline FILE* FileOpenForReading(const char* path, size_t maxBytes)
{
    std::string bytes;
    if (!FileReadBytes(path, maxBytes, &bytes))
        return nullptr;
    FILE* f = fmemopen(nullptr, bytes.size() + 1, "w+");
    if (f == nullptr)
        return nullptr;
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fclose(f);
        errno = EIO;
        return nullptr;
    }
    rewind(f);
    return f;
}

// A settings file's sane size: far beyond any file the game or the launcher
// writes (disp.ini and key.ini are a few hundred bytes).
constexpr size_t kSettingsFileMaxBytes = 65536;
