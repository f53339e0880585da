// Fixture of the drawing tests on the fake backend: a temporary working
// directory, a fake device, and helpers that make textures and image files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d3d8.h"
#include "fake_d3d.h"
#include "temp_work_dir.h"

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A managed texture whose texel (x, y) is texel(x, y).
    IDirect3DTexture8* MakeTexture(UINT w, UINT h, D3DFORMAT format, const std::function<uint32_t(UINT, UINT)>& texel);
    std::string ErrorLog() const;
    // Pixel of the fake device's back buffer (ARGB).
    uint32_t Pixel(int x, int y) const { return device_->Pixel(x, y); }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    FakeDevice* device_ = nullptr;
    std::vector<IDirect3DTexture8*> textures_;

private:
    TempWorkDir dir_;
};

// A unique, opaque colour for each texel (x, y).
uint32_t TexelId(UINT x, UINT y);

// PNG files for the loaders: 8-bit RGBA from ARGB pixels, or any colour type
// and bit depth from raw rows.
bool WritePng(const std::string& path, UINT w, UINT h, const std::vector<uint32_t>& argb);
struct RawPng {
    UINT width, height;
    int colorType, bitDepth;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette; // RGB triples
    std::vector<uint8_t> trns;
};
bool WriteRawPng(const std::string& path, const RawPng& png);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
