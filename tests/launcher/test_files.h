// Helpers for the launcher tests: a private temporary folder, whole-file
// reading and writing, and small PNG files made on the spot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// Makes the folder the working directory for its lifetime.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();

private:
    std::string previous;
};

void TestWriteFile(const std::string& path, const std::string& bytes);
// Returns "<missing>" when the file cannot be read.
std::string TestReadFile(const std::string& path);

struct TestRgb {
    uint8_t r, g, b;
};

// A w x h RGBA picture with a diagonal gradient, so any misplacement shows.
bool TestWritePng(const std::string& path, int w, int h);
TestRgb TestGradientPixel(int x, int y, int w, int h);
// Reads a PNG as RGB rows; false when it cannot be read.
bool TestReadPng(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb);
