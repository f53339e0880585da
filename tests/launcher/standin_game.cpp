// Stands in for the game in the launcher tests. It records how it was started
// (process id, arguments, descriptors it inherited) to "started.txt" and the
// disp.ini it found to "seen_disp.ini", then opens a window titled like the
// game so a test can see
// that a new window can be opened on the display the launcher let go of. It
// lives until a test ends it, or for 20 seconds at most.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/select.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int StandinCountSockets()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (dirent* entry = readdir(dir)) {
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, n).rfind("socket:", 0) == 0)
            ++count;
    }
    closedir(dir);
    return count;
}

// Keeps a copy of disp.ini as the game would have read it at start.
void StandinCopyIni()
{
    FILE* ini = fopen("disp.ini", "r");
    if (ini == nullptr)
        return;
    FILE* copy = fopen("seen_disp.ini", "w");
    int c;
    while (copy != nullptr && (c = fgetc(ini)) != EOF)
        fputc(c, copy);
    if (copy != nullptr)
        fclose(copy);
    fclose(ini);
}

void StandinRecord(int argc, char** argv)
{
    StandinCopyIni();
    FILE* out = fopen("started.txt.tmp", "w");
    if (out == nullptr)
        return;
    fprintf(out, "pid %d\nargc %d\nargv0 %s\nsockets %d\n", static_cast<int>(getpid()), argc,
            argv[0], StandinCountSockets());
    for (int i = 1; i < argc; ++i)
        fprintf(out, "argv%d %s\n", i, argv[i]);
    fclose(out);
    // Appears whole or not at all for a test polling for it.
    rename("started.txt.tmp", "started.txt");
}

void StandinShowWindow()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0,
                                        0, 0);
    XStoreName(display, window, "standin Ver1.0");
    long pid = getpid();
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    XFlush(display);
    sleep(20);
    XCloseDisplay(display);
}

} // namespace

int main(int argc, char** argv)
{
    StandinRecord(argc, argv);
    StandinShowWindow();
    return 0;
}
