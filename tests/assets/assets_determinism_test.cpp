// Running the generator twice gives byte-identical files (no time stamps, no
// unseeded randomness). This is the one slow test: it renders everything twice.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> out;
  // image/en holds the pictures made again with English words.
  for (const char* sub : {"image", "image/en", "sound", "music"}) {
    if (DIR* d = opendir((dir + "/" + sub).c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && e->d_type != DT_DIR)
          out.push_back(std::string(sub) + "/" + e->d_name);
      closedir(d);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Generate() {
  char tmpl[] = "/tmp/qz_assets_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string cmd = std::string("'") + QZ_ASSETS_GENERATOR + "' '" + dir + "' > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return dir;
}

TEST(AssetsDeterminism, TwoRunsGiveIdenticalBytes) {
  std::string a = Generate(), b = Generate();
  std::vector<std::string> files = ListFiles(a);
  EXPECT_EQ(files, ListFiles(b));
  EXPECT_GE(files.size(), 32u + 7u + 4u);
  for (const std::string& f : files) EXPECT_TRUE(ReadAll(a + "/" + f) == ReadAll(b + "/" + f)) << f;
  // The programs' folder holds the same set the build made.
  EXPECT_EQ(files, ListFiles(QZ_DIST_DIR));
  std::system(("rm -rf '" + a + "' '" + b + "'").c_str());
}

}  // namespace
