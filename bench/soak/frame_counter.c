/* Preloaded into the real game by the soak script: counts the frames it shows
   (SDL_GL_SwapWindow, or SDL_UpdateWindowSurface where the CPU drawing path
   shows its frames without GL) and keeps the count, as decimal text, in the
   file $QZ_FRAME_FILE, rewritten every 30 frames. No game code changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long frames;
static int fd = -2;

static void Shown(void)
{
    frames += 1;
    if (frames % 30 != 0)
        return;
    if (fd == -2) {
        const char* name = getenv("QZ_FRAME_FILE");
        fd = name != NULL ? open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (fd < 0)
        return;
    char text[32];
    const int n = snprintf(text, sizeof text, "%ld\n", frames);
    if (pwrite(fd, text, (size_t)n, 0) != n)
        return;
}

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    if (real == NULL)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    Shown();
    real(window);
}

int SDL_UpdateWindowSurface(void* window)
{
    static int (*real)(void*);
    if (real == NULL)
        real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    Shown();
    return real(window);
}
