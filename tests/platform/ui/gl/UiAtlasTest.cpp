/*
 * Puts patterned pictures into the atlas and reads its GL texture back to see that each one is
 * where the atlas says it is. Add uploads a pattern that depends on the picture, and ExpectHeld
 * computes the same pattern again, so no copy of the pixels has to be kept. Between the two, the
 * tests make the atlas grow, remove pictures and start a new frame, then check that the handles
 * still lead to the right texels. A GL context must be current before the atlas is made.
 */
#include "platform/ui/gl/UiAtlas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/gl/GlApi.h"
#include "support/gl/GlTestContext.h"

namespace {

// The handle stays -1 if the atlas refused the picture.
struct Picture {
    int handle = -1;
    int width = 0;
    int height = 0;
    std::uint8_t id = 0;
};

// Every texel names its picture, its column and its row, so that a texel in the wrong place shows.
std::array<std::uint8_t, 4> Texel(const Picture& picture, int x, int y) {
    // Column and row are cut to one byte, so the pattern repeats every 256 texels: column 300 is
    // stored as 44.
    return {picture.id, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 255};
}

class UiAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here also skips the test body, which would otherwise use a null atlas.
        if (!gltest::MakeContextCurrent()) GTEST_SKIP() << "no GL context can be made here";
        atlas = std::make_unique<UiAtlas>();
    }

    Picture Add(int width, int height) {
        Picture picture{-1, width, height, ++_ids};
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto texel = Texel(picture, x, y);
                rgba.insert(rgba.end(), texel.begin(), texel.end());
            }
        const std::optional<int> handle = atlas->Add(width, height, rgba);
        // An ASSERT cannot be used here, because it returns without a value and this function has
        // to return a picture.
        EXPECT_TRUE(handle.has_value()) << width << " x " << height;
        picture.handle = handle.value_or(-1);
        return picture;
    }

    // What GL holds, read back, checked texel for texel against each picture and its border.
    void ExpectHeld(const std::vector<Picture>& pictures) const {
        // Asked anew on each call, since the atlas may have grown since the last one.
        const int width = atlas->Width(), height = atlas->Height();
        std::vector<std::uint8_t> held(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glBindTexture(GL_TEXTURE_2D, atlas->Texture());
        // Rows must follow each other without padding, as the index computed below assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, held.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        int wrong = 0;
        for (const Picture& picture : pictures) {
            const Rect texels = atlas->Texels(picture.handle);
            ASSERT_EQ(texels.width, picture.width);
            ASSERT_EQ(texels.height, picture.height);
            const int left = static_cast<int>(texels.x), bottom = static_cast<int>(texels.y);
            // These four checks keep the picture and its border within the texture, so the loop
            // below cannot index outside the buffer.
            ASSERT_GE(left, UiAtlas::PADDING);
            ASSERT_GE(bottom, UiAtlas::PADDING);
            ASSERT_LE(left + picture.width + UiAtlas::PADDING, width);
            ASSERT_LE(bottom + picture.height + UiAtlas::PADDING, height);
            for (int y = -UiAtlas::PADDING; y < picture.height + UiAtlas::PADDING; ++y)
                for (int x = -UiAtlas::PADDING; x < picture.width + UiAtlas::PADDING; ++x) {
                    // Outside the picture the nearest edge texel is expected: with a width of 10,
                    // column -1 must repeat column 0 and column 10 must repeat column 9.
                    const auto expected = Texel(picture, std::clamp(x, 0, picture.width - 1),
                                                std::clamp(y, 0, picture.height - 1));
                    const size_t at = (static_cast<size_t>(bottom + y) * static_cast<size_t>(width) +
                                       static_cast<size_t>(left + x)) *
                                      4;
                    // Counted and reported once, since one misplaced picture would otherwise
                    // produce thousands of failures.
                    for (size_t c = 0; c < 4; ++c) wrong += held[at + c] != expected[c];
                }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<UiAtlas> atlas;

private:
    std::uint8_t _ids = 0;
};

TEST_F(UiAtlasTest, PicturesKeepTheirTexelsAndBordersAsItGrowsAndCompacts) {
    std::vector<Picture> pictures;
    // The remainders mix sizes without randomness: i = 0 gives 30 x 12, i = 1 gives 67 x 35, and
    // none exceeds 199 x 91.
    for (int i = 0; i < 40; ++i) pictures.push_back(Add(30 + (i * 37) % 170, 12 + (i * 23) % 80));
    EXPECT_GT(atlas->Width() * atlas->Height(), UiAtlas::INITIAL_SIZE * UiAtlas::INITIAL_SIZE);
    ExpectHeld(pictures);

    // Gaps in the middle of shelves, then more than the room left: it grows for this frame and packs
    // itself anew before the next.
    std::vector<Picture> kept;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (i % 2 == 0)
            atlas->Remove(pictures[i].handle);
        else
            kept.push_back(pictures[i]);
    const int area = atlas->Width() * atlas->Height();
    // Adds until the area changes, so the last picture added is the one that made the atlas grow,
    // whatever its size was.
    for (int i = 0; atlas->Width() * atlas->Height() == area; ++i)
        kept.push_back(Add(20 + (i * 53) % 200, 10 + (i * 31) % 90));
    ExpectHeld(kept);
    // Growing does not count as a compaction; that happens only in BeginFrame.
    EXPECT_EQ(atlas->Compactions(), 0);
    atlas->BeginFrame();
    EXPECT_EQ(atlas->Compactions(), 1);
    EXPECT_EQ(atlas->Count(), static_cast<int>(kept.size()));
    // Packing anew may move pictures, but the handles given out before must still find them.
    ExpectHeld(kept);
}

TEST_F(UiAtlasTest, ALabelThatChangesReusesTheRoomAtTheEndOfItsShelf) {
    const Picture first = Add(100, 40);
    const Picture changing = Add(60, 40);
    // Taken before Remove, as the handle must not be used afterwards.
    const Rect before = atlas->Texels(changing.handle);
    atlas->Remove(changing.handle);
    // Ten texels wider than the old label, which works because nothing follows it on the shelf,
    // and at 38 it is low enough for the same shelf.
    const Picture changed = Add(70, 38);
    EXPECT_EQ(atlas->Texels(changed.handle).Min(), before.Min());
    ExpectHeld({first, changed});
}

TEST_F(UiAtlasTest, AWidePictureWidensTheAtlasOnly) {
    const Picture first = Add(40, 20);
    const Picture wide = Add(1000, 20);
    // Doubling the width once makes enough room, so the height must stay as it was.
    EXPECT_EQ(atlas->Width(), 2 * UiAtlas::INITIAL_SIZE);
    EXPECT_EQ(atlas->Height(), UiAtlas::INITIAL_SIZE);
    ExpectHeld({first, wide});
}

TEST_F(UiAtlasTest, APictureLargerThanTheLargestAtlasIsRefusedWithoutGrowing) {
    // The buffer has the full size for 20000 x 2 texels, so the refusal can only be due to the
    // dimensions.
    const std::vector<std::uint8_t> wide(static_cast<size_t>(20000) * 2 * 4, 255);
    EXPECT_FALSE(atlas->Add(20000, 2, wide).has_value());
    EXPECT_EQ(atlas->Width(), UiAtlas::INITIAL_SIZE);
    EXPECT_EQ(atlas->Height(), UiAtlas::INITIAL_SIZE);
    // After a refusal the atlas must still accept a picture that fits.
    ExpectHeld({Add(10, 10)});
}

}  // namespace
