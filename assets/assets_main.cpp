// The asset generator's command line: writes every image, sound and music file
// into a programs' folder, or draws a contact sheet of the images there.
#include "assets.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

static bool MainMakeDir(const std::string& path) {
  // An existing path counts as success, so reruns into the same folder work.
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

static int MainUsage() {
  std::fprintf(stderr,
               "usage: quilzold_assets <programs folder>\n"
               "       quilzold_assets --contact-sheet <out.png> <programs folder>\n");
  return 2;
}

int main(int argc, char** argv) {
  // Contact-sheet mode is checked first. Otherwise exactly one argument is required, and it must
  // not start with '-'.
  if (argc == 4 && std::strcmp(argv[1], "--contact-sheet") == 0)
    return AssetsContactSheet(argv[2], argv[3]);
  if (argc != 2 || argv[1][0] == '-') return MainUsage();
  auto start = std::chrono::steady_clock::now();
  std::string dist = argv[1];
  std::string image = dist + "/image", sound = dist + "/sound", music = dist + "/music";
  if (!MainMakeDir(dist) || !MainMakeDir(image) || !MainMakeDir(sound) || !MainMakeDir(music))
    return 1;
  // && stops at the first group that fails. Later groups are not generated, and the run reports
  // FAILED.
  bool ok = AssetsSprites(image) && AssetsEffects(image) && AssetsPictures(image) &&
            AssetsScreens(image) && AssetsText(image) && AssetsNotice(image) && AssetsSound(sound) &&
            AssetsMusic(music);
  // The elapsed time is reported on success and failure alike.
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("quilzold_assets: %s in %.1f s\n", ok ? "done" : "FAILED", secs);
  return ok ? 0 : 1;
}
