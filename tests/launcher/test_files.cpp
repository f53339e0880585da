// Temporary folders, files and PNG pictures for the launcher tests.
#include "test_files.h"

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir()
{
    // mkdtemp needs a writable, NUL-terminated buffer ending in "XXXXXX", which it replaces. On
    // failure path stays empty, so File gives "/name".
    std::string pattern = (std::filesystem::temp_directory_path() / "qzlaunch.XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr)
        path = buf.data();
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    if (!path.empty())
        std::filesystem::remove_all(path, ec);
}

ScopedChdir::ScopedChdir(const std::string& dir)
{
    // The old folder is recorded before changing, and the change throws if dir cannot be entered.
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir()
{
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
}

void TestWriteFile(const std::string& path, const std::string& bytes)
{
    // Failures are not reported; callers see them only when reading back.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string TestReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TestRgb TestGradientPixel(int x, int y, int w, int h)
{
    // Integer arithmetic. For w=h=10 at x=5, y=0: r=40+800/10=120, g=60, b=200-500/20=175.
    return TestRgb{static_cast<uint8_t>(40 + 160 * x / w), static_cast<uint8_t>(60 + 120 * y / h),
                   static_cast<uint8_t>(200 - 100 * (x + y) / (w + h))};
}

bool TestWritePng(const std::string& path, int w, int h)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            TestRgb c = TestGradientPixel(x, y, w, h);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    // Row stride 0 lets libpng derive it from width and format; zero means failure.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool TestReadPng(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Asking for RGB makes libpng drop the alpha, so the buffer is w*h*3 bytes.
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *w = image.width;
    *h = image.height;
    return true;
}
