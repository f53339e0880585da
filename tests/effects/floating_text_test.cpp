// Floating score texts: the 16-slot table, the 63-character cut, the rise and
// fade over 40 frames, and the clear at a stage start; drawn through a bitmap
// font on the fake device.
#include "effects_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "effects/floating_text.h"
#include "gfx/bitmap_font.h"
#include "render/image_pool.h"

namespace {

constexpr int kFontImage = 300;
constexpr int kGlyph = 16;

class FloatingTextTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        FillPoolSlot(kFontImage, 256, 256);
        BitmapFontDefine(2, kFontImage, ' ', '~', kGlyph, kGlyph, 16);
    }

    // The texts' glyph quads of one draw pass.
    const std::vector<fake::DrawRecord>& DrawPass()
    {
        ClearDraws();
        FloatingTextDrawAll();
        return Draws();
    }
};

std::vector<char> TableBytes()
{
    std::vector<char> bytes(sizeof floatingTexts);
    std::memcpy(bytes.data(), floatingTexts, sizeof floatingTexts);
    return bytes;
}

// Screen position of a glyph quad's top-left corner.
float QuadLeft(const fake::DrawRecord& d) { return d.vertices[0].x + 0.5f; }
float QuadTop(const fake::DrawRecord& d) { return d.vertices[0].y + 0.5f; }

// One text a frame: the seventeenth finds all slots taken and is lost; when the
// first text has had its 40 frames, its slot 0 takes the next one.
TEST_F(FloatingTextTest, TheSeventeenthTextIsDroppedAndTheFirstFreedSlotIsReused)
{
    for (int frame = 0; frame < 40; ++frame) {
        if (frame < 16) {
            FloatingTextSpawn(static_cast<float>(10 * frame), 100, "1", 2);
        } else if (frame == 16) {
            const std::vector<char> before = TableBytes();
            FloatingTextSpawn(999, 100, "2", 2);
            EXPECT_TRUE(TableBytes() == before) << "a full table changed";
            const std::vector<fake::DrawRecord>& draws = DrawPass();
            ASSERT_EQ(draws.size(), 16u);
            for (const fake::DrawRecord& d : draws)
                EXPECT_LT(QuadLeft(d), 999 - 1);
        }
        FloatingTextUpdateAll();
    }
    EXPECT_EQ(floatingTexts[0].active, 0);
    EXPECT_EQ(floatingTexts[1].active, 1);

    FloatingTextSpawn(500, 100, "3", 2);
    EXPECT_EQ(floatingTexts[0].active, 1);
    EXPECT_EQ(floatingTexts[0].x, 500.0f);
    EXPECT_STREQ(floatingTexts[0].text, "3");
    EXPECT_EQ(floatingTexts[1].x, 10.0f);
    const std::vector<fake::DrawRecord>& draws = DrawPass();
    ASSERT_EQ(draws.size(), 16u);
    EXPECT_FLOAT_EQ(QuadLeft(draws[0]), 500);
}

// A text keeps at most 63 characters, each drawn as one glyph.
TEST_F(FloatingTextTest, LongTextsAreCutToSixtyThreeCharacters)
{
    const struct {
        size_t length, kept;
    } cases[] = {{1, 1}, {62, 62}, {63, 63}, {64, 63}, {70, 63}};
    for (const auto& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        FloatingTextClearAll();
        std::string text;
        for (size_t i = 0; i < c.length; ++i)
            text += static_cast<char>('A' + i % 26);
        FloatingTextSpawn(8, 50, text.c_str(), 2);
        EXPECT_EQ(std::string(floatingTexts[0].text), text.substr(0, c.kept));
        EXPECT_EQ(floatingTexts[0].text[63], '\0');
        const std::vector<fake::DrawRecord>& draws = DrawPass();
        ASSERT_EQ(draws.size(), c.kept);
        EXPECT_FLOAT_EQ(QuadLeft(draws.back()), 8.0f + kGlyph * (c.kept - 1));
    }
}

// A text is opaque through its first 9 updates, then loses 8 of opacity per
// update, and is drawn for the last time, with 15, after update 39; it rises
// half a pixel per update and stays where it is across.
TEST_F(FloatingTextTest, ATextRisesAndFadesOverFortyFrames)
{
    const struct {
        int updates;
        int alpha; // -1: not drawn
    } checkpoints[] = {{0, 255},  {1, 255},  {9, 255},  {10, 247}, {11, 239},
                       {20, 167}, {38, 23},  {39, 15},  {40, -1},  {41, -1}};
    FloatingTextSpawn(100, 300, "12", 2);
    int updates = 0;
    int lastAlpha = 256;
    for (const auto& c : checkpoints) {
        for (; updates <= c.updates; ++updates) {
            if (updates > 0)
                FloatingTextUpdateAll();
            const std::vector<fake::DrawRecord>& draws = DrawPass();
            if (updates >= 40) {
                EXPECT_TRUE(draws.empty()) << "after update " << updates;
                continue;
            }
            ASSERT_EQ(draws.size(), 2u) << "after update " << updates;
            const uint32_t colour = draws[0].vertices[0].diffuse;
            EXPECT_EQ(colour & 0x00FFFFFF, 0x00FFFFFFu) << "white, after update " << updates;
            const int alpha = static_cast<int>(colour >> 24);
            EXPECT_LE(alpha, lastAlpha) << "after update " << updates;
            lastAlpha = alpha;
            if (updates == c.updates) {
                EXPECT_EQ(alpha, c.alpha) << "after update " << updates;
            }
            EXPECT_FLOAT_EQ(QuadLeft(draws[0]), 100) << "after update " << updates;
            EXPECT_FLOAT_EQ(QuadTop(draws[0]), 300 - 0.5f * updates) << "after update " << updates;
            EXPECT_EQ(draws[0].texture, imagePool[kFontImage].texture);
        }
    }
    EXPECT_EQ(floatingTexts[0].active, 0);
}

TEST_F(FloatingTextTest, ClearingRemovesEveryTextAndFreesSlotZero)
{
    for (int i = 0; i < 5; ++i)
        FloatingTextSpawn(10, 10, "100", 2);
    FloatingTextUpdateAll();
    FloatingTextClearAll();
    EXPECT_TRUE(TableBytes() == std::vector<char>(sizeof floatingTexts, 0));
    EXPECT_TRUE(DrawPass().empty());
    FloatingTextSpawn(40, 60, "5", 2);
    EXPECT_EQ(floatingTexts[0].active, 1);
    EXPECT_EQ(floatingTexts[0].life, 40);
    EXPECT_EQ(floatingTexts[1].active, 0);
}

} // namespace
