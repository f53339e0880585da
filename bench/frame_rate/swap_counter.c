/* Preloaded into the real game by the frame-rate benchmark: counts presented
   frames (SDL_GL_SwapWindow, or SDL_UpdateWindowSurface where the CPU drawing
   path shows its frames without GL) and the process's CPU time while it runs, and
   writes them to $QZ_SWAP_REPORT when the process ends. With $QZ_SWAP_SKIP = N
   the first N presented frames are not counted (the window starts after them),
   so a scripted run can measure one scene. The CPU time of the renderer's own
   threads (named llvmpipe-N on Mesa's software renderer) is reported apart.
   With $QZ_START_US (the wall clock, in microseconds, when the process was
   started) and $QZ_START_FRAMES = N, it measures start-up instead: at the Nth
   presented frame it writes the wall and CPU milliseconds from the start to
   the first and to the Nth frame to $QZ_SWAP_REPORT and ends the process.
   No game code changes. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFn)(void*);

static long frames, skip = -1;
static double firstWall, lastWall, firstCpu, firstRendererCpu;
/* Sampled every 30 frames: the renderer's threads may be gone at exit. */
static double sampleWall, sampleCpu, sampleRendererCpu;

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

/* User and system seconds of this process's threads named llvmpipe-N. */
static double RendererCpuNow(void)
{
    DIR* dir = opendir("/proc/self/task");
    if (dir == NULL)
        return 0;
    const double tick = (double)sysconf(_SC_CLK_TCK);
    double total = 0;
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.')
            continue;
        char path[300], line[1024];
        snprintf(path, sizeof path, "/proc/self/task/%s/stat", e->d_name);
        FILE* f = fopen(path, "r");
        if (f == NULL)
            continue;
        size_t n = fread(line, 1, sizeof line - 1, f);
        fclose(f);
        line[n] = '\0';
        /* pid (comm) state ppid ... ; utime and stime are fields 14 and 15. */
        char* open = strchr(line, '(');
        char* close = strrchr(line, ')');
        if (open == NULL || close == NULL || strncmp(open + 1, "llvmpipe", 8) != 0)
            continue;
        unsigned long utime = 0, stime = 0;
        if (sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2)
            total += (utime + stime) / tick;
    }
    closedir(dir);
    return total;
}

typedef int (*UpdateFn)(void*);

static double startFirstWall, startFirstCpu;

/* Start-up mode: the wall clock against the start, and all CPU so far. */
static int StartUpFrame(void)
{
    static long count, goal = -1;
    static double startUs;
    if (goal < 0) {
        const char* s = getenv("QZ_START_US");
        const char* n = getenv("QZ_START_FRAMES");
        goal = s != NULL && n != NULL ? atol(n) : 0;
        startUs = s != NULL ? atof(s) : 0;
    }
    if (goal == 0)
        return 0;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const double wallMs = (ts.tv_sec * 1e6 + ts.tv_nsec / 1e3 - startUs) / 1e3;
    const double cpuMs = CpuNow() * 1e3;
    if (++count == 1) {
        startFirstWall = wallMs;
        startFirstCpu = cpuMs;
    }
    if (count == goal) {
        const char* path = getenv("QZ_SWAP_REPORT");
        FILE* f = path != NULL ? fopen(path, "w") : NULL;
        if (f != NULL) {
            fprintf(f, "%.1f %.1f %.1f %.1f\n", startFirstWall, startFirstCpu, wallMs, cpuMs);
            fclose(f);
        }
        _exit(0);
    }
    return 1;
}

static void Presented(void)
{
    if (StartUpFrame())
        return;
    if (skip < 0) {
        const char* s = getenv("QZ_SWAP_SKIP");
        skip = s != NULL ? atol(s) : 0;
    }
    if (skip > 0) {
        --skip;
        return;
    }
    lastWall = WallNow();
    if (frames == 0) {
        firstWall = sampleWall = lastWall;
        firstCpu = sampleCpu = CpuNow();
        firstRendererCpu = sampleRendererCpu = RendererCpuNow();
    } else if (frames % 30 == 0) {
        sampleWall = lastWall;
        sampleCpu = CpuNow();
        sampleRendererCpu = RendererCpuNow();
    }
    ++frames;
}

void SDL_GL_SwapWindow(void* window)
{
    static SwapFn next;
    if (next == NULL)
        next = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    next(window);
    Presented();
}

int SDL_UpdateWindowSurface(void* window)
{
    static UpdateFn next;
    if (next == NULL)
        next = (UpdateFn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    const int result = next(window);
    Presented();
    return result;
}

__attribute__((destructor)) static void Report(void)
{
    if (getenv("QZ_START_FRAMES") != NULL)
        return;
    const char* path = getenv("QZ_SWAP_REPORT");
    FILE* f = path != NULL ? fopen(path, "w") : NULL;
    if (f == NULL)
        return;
    /* frames, span from the first to the last counted frame; then wall, CPU
       and renderer-thread CPU seconds up to the last sample. */
    fprintf(f, "%ld %.3f %.3f %.3f %.3f\n", frames, lastWall - firstWall, sampleWall - firstWall,
            sampleCpu - firstCpu, sampleRendererCpu - firstRendererCpu);
    fclose(f);
}
