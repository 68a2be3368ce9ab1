/*
 * Checks how textures store pixels and how Sprite::Create treats its arguments. Bad input is
 * reported to the log and, where possible, corrected; only a missing texture yields no sprite.
 */
#include <memory>

#include "gtest/gtest.h"
#include "platform/engine/Debug.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"

namespace {

TEST(SpriteTest, AOnePixelWhitePictureCoversItsWholeTexture) {
    auto texture = std::make_shared<Texture2D>(1, 1);
    EXPECT_EQ(texture->GetPixel(0, 0), Color::Clear());
    texture->SetPixel(0, 0, Color::White());
    auto sprite = Sprite::Create(texture, {0, 0, 1, 1}, {0.5f, 0.5f}, 40);
    ASSERT_NE(sprite, nullptr);
    // Read through the sprite to show that it refers to a texture with the pixel written above.
    EXPECT_EQ(sprite->texture->GetPixel(0, 0), Color::White());
    EXPECT_EQ(texture->Pixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(sprite->rect, (Rect{0, 0, 1, 1}));
    EXPECT_EQ(sprite->pivot, (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->pixelsPerUnit, 40.0f);
}

TEST(SpriteTest, PixelsAreStoredBottomRowFirstAndOutOfRangeWritesAreRefused) {
    LogCapture log;
    Texture2D texture(2, 2);
    texture.SetPixel(1, 0, {1, 0, 0, 1});
    texture.SetPixel(0, 1, {0, 0, 1, 0.5f});
    texture.SetPixel(2, 0, Color::White());
    // Each pixel takes four bytes, starting at (y * width + x) * 4: pixel (1, 0) starts at 4 and
    // (0, 1) at 8, with its blue at 10 and its alpha at 11.
    EXPECT_EQ(texture.Pixels()[4], 255);   // (1, 0) red
    EXPECT_EQ(texture.Pixels()[10], 255);  // (0, 1) blue
    // 0.5 * 255 is 127.5, which is rounded up and not cut off.
    EXPECT_EQ(texture.Pixels()[11], 128);
    EXPECT_EQ(texture.GetPixel(2, 0), Color::Clear());
    EXPECT_TRUE(log.Contains("is outside 2x2"));
    // Sizes below one are raised to one.
    Texture2D empty(0, -3);
    EXPECT_EQ(empty.Width(), 1);
    EXPECT_EQ(empty.Height(), 1);
}

TEST(SpriteTest, CreateRefusesAMissingTextureAndFixesWhatItCan) {
    LogCapture log;
    EXPECT_EQ(Sprite::Create(nullptr, {0, 0, 1, 1}, {0.5f, 0.5f}, 100), nullptr);
    // Clipped to the 4x2 texture, x runs from 0 to 4 and y from 1 to 2, hence {0, 1, 4, 1}.
    auto sprite = Sprite::Create(std::make_shared<Texture2D>(4, 2), {-1, 1, 10, 10}, {0, 0}, 0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect, (Rect{0, 1, 4, 1}));
    EXPECT_EQ(sprite->pixelsPerUnit, 100.0f);
    // One message each for the missing texture, the clipped rectangle and the zero pixels per
    // unit.
    EXPECT_EQ(log.Lines().size(), 3u);
}

}  // namespace
