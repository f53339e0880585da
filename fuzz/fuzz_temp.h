// The file a fuzz target writes each input to: in memory (/dev/shm) where
// there is one, since a disk-backed /tmp costs far more per execution than
// the readers under test.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

inline std::string FuzzTempPath(const char* name)
{
    struct stat st;
    const char* dir = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/qz_" + name + "_" + std::to_string(getpid());
}
