// The ranking screen's notice that a result could not be saved: one row per
// reason, in each language (the Japanese rows are the original; a translation
// lives under image/<language>/, which the game prefers when the player's
// locale asks for it).
#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "assets.hpp"
#include "assets_canvas.hpp"
#include "assets_text.hpp"

namespace {

struct NoticeRows {
  const char* folder;  // "" for the original, else the language's folder
  const char* rows[4]; // the disk is full, writing refused, not readable, another reason
};

const NoticeRows kNotices[] = {
    {"",
     {"結果を保存できませんでした：ディスクがいっぱいです",
      "結果を保存できませんでした：書き込みが許可されていません",
      "結果を保存できませんでした：ranking.qzr を読み込めません（そのまま残します）",
      "結果を保存できませんでした：ファイルに書き込めません"}},
    {"en",
     {"The result could not be saved: the disk is full",
      "The result could not be saved: writing is not allowed here",
      "The result could not be saved: ranking.qzr cannot be read (it is kept as it is)",
      "The result could not be saved: the file cannot be written"}},
};

}  // namespace

// 512 x 128: four rows of 24 pixels, quiet grey text with a dark outline so
// it reads over the ranking's picture.
bool AssetsNotice(const std::string& dir) {
  TextStyle s;
  s.family = "IPAPGothic";
  s.size = 12.5;
  s.top = 0xd8d8e0;
  s.bottom = 0xb8b8c8;
  s.outlineWidth = 2.5;
  bool ok = true;
  for (const NoticeRows& n : kNotices) {
    Canvas c = CanvasNew(512, 128);
    for (int row = 0; row < 4; ++row) {
      if (TextWidth(c.cr, n.rows[row], s) > 508) return false;
      TextDraw(c.cr, n.rows[row], 256, row * 24 + 12, 0.5, s);
    }
    std::string folder = dir;
    if (n.folder[0] != '\0') {
      folder += std::string("/") + n.folder;
      if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    ok &= CanvasSave(c, folder, "notice01.png");
  }
  return ok;
}
