// A stage's rules on the fake backend: a working folder with the sound files,
// a CSound whose starts the fake audio records, the effects the rules make,
// and a generator of our own to predict the game's random draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "temp_work_dir.h"

class CSound;

// A particle group of the effects table, with the shape it was made from told
// by its size, image and blend mode.
struct Burst {
    int shape; // 6, 7 or 8; 0 for any other group
    float x, y, z;
    int sortKey;
};

// A shown score text.
struct ShownText {
    float x, y;
    std::string text;
    int font;
};

// The particle groups and score texts in use, in slot order: with the tables
// cleared first, that is the order in which they were made.
std::vector<Burst> Bursts();
std::vector<ShownText> Texts();

// The same linear congruential generator as the game's, written out again so
// that a test can say which values the game must have drawn.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    uint32_t State() const { return state_; }
    // The first n values from seed.
    static std::vector<int> Draws(uint32_t seed, int n);
    // The state after n draws from seed.
    static uint32_t StateAfter(uint32_t seed, int n);
    // The lowest seed whose first `lookahead` values satisfy want.
    static uint32_t FindSeed(int lookahead, const std::function<bool(const std::vector<int>&)>& want);

private:
    uint32_t state_;
};

class PlayRules : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // File names of the sounds started so far, without the folder ("hit.wav").
    static std::vector<std::string> Sounds();
    // A stage at the given level with every enemy slot empty.
    static void EmptyField(int level = 1);
    // Enemy slot i alive and drifting nowhere at (x, y).
    static void PlaceEnemy(int i, float x, float y);

private:
    TempWorkDir dir_;
    CSound* sound_ = nullptr;
};
