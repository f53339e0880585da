/* Preloaded into the real game by the frame-rate benchmark: counts presented
   frames (SDL_GL_SwapWindow) and the process's CPU time while it runs, and
   writes them to $QZ_SWAP_REPORT when the process ends. No game code changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

typedef void (*SwapFn)(void*);

static long frames;
static double firstWall, lastWall, firstCpu;

static double WallNow(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static double CpuNow(void)
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

void SDL_GL_SwapWindow(void* window)
{
    static SwapFn next;
    if (next == NULL)
        next = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    next(window);
    lastWall = WallNow();
    if (frames++ == 0) {
        firstWall = lastWall;
        firstCpu = CpuNow();
    }
}

__attribute__((destructor)) static void Report(void)
{
    const char* path = getenv("QZ_SWAP_REPORT");
    FILE* f = path != NULL ? fopen(path, "w") : NULL;
    if (f == NULL)
        return;
    const double wall = WallNow() - firstWall;
    fprintf(f, "%ld %.3f %.3f %.3f\n", frames, lastWall - firstWall, wall, CpuNow() - firstCpu);
    fclose(f);
}
