// A fatal start-up (ExitProcess) while the picture worker still decodes: the
// worker is stopped before exit destroys any static, also one made after it
// started (which exit destroys first). In a child process: a static made after
// the worker started counts the process's threads as it is destroyed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "image_prefetch.h"
#include "win32.h"

namespace {

int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

struct CountsThreadsAtExit {
    ~CountsThreadsAtExit()
    {
        if (ThreadCount() != 1)
            _exit(7);
    }
};

TEST(PrefetchAtExit, AFatalStartUpStopsTheWorkerBeforeStaticsGo)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The biggest pictures, many times: the worker is busy for a while.
        const std::string dist = QZ_DIST_DIR;
        std::vector<std::string> files;
        for (int i = 0; i < 200; ++i)
            files.push_back(dist + "/image/title.png");
        std::vector<const char*> names;
        for (const std::string& f : files)
            names.push_back(f.c_str());
        ImagePrefetchStart(names.data(), names.size());
        static CountsThreadsAtExit counter;
        (void)counter;
        if (ThreadCount() != 2)
            _exit(8); // the worker is not running: nothing is shown
        ExitProcess(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "7: the worker still ran as statics were destroyed";
}

} // namespace
