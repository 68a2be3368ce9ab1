/*
 * Builds one PNG by running the game scene in its own engine and photographing it from above. For
 * each level it loads the level, steps the engine, then for each of the two playgrounds moves the
 * camera, steps again, reads the window's pixels and pastes them at half size into an in-memory
 * sheet. The PNG is written after the last level, so a failure along the way leaves no partial
 * sheet. The drawing helpers check no bounds; they rely on the layout's arithmetic and on the
 * frame size check in the loop.
 */
#include "app/ContactSheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "core/GameController.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/Renderer3D.h"
#include "platform/render/window/Screenshot.h"
#include "platform/render/window/Window.h"
#include "platform/storage/GameSettings.h"

namespace {

using Layout = ContactSheetLayout;
constexpr int TILE_W = Layout::TILE_WIDTH;
constexpr int TILE_H = Layout::TILE_HEIGHT;
constexpr int DIGIT_SCALE = 4;  // pixels per dot of the digits
constexpr unsigned char BACKGROUND[3] = {32, 35, 44};
constexpr unsigned char INK[3] = {245, 246, 250};

// 3 x 5 dots per digit, top row first, one bit per dot from the left.
constexpr std::array<std::array<unsigned char, 5>, 10> DIGITS = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 2, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

struct Sheet {
    int width, height;
    std::vector<unsigned char> rgb;

    // Rows are packed without padding, three bytes per pixel, so i % 3 is the colour channel
    // throughout the buffer.
    Sheet(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = BACKGROUND[i % 3];
    }
    unsigned char* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }

    // Takes only values of zero or more, since a minus sign would index outside DIGITS. A digit
    // advances 4 dots, 3 of glyph and 1 blank, which is 16 pixels; its height is 5 dots, or 20
    // pixels.
    void Number(int value, int left, int top) {
        const std::string text = std::to_string(value);
        for (size_t k = 0; k < text.size(); ++k) {
            const auto& glyph = DIGITS[static_cast<size_t>(text[k] - '0')];
            // 4 >> col tests the masks 4, 2 and 1, so column 0 is the leftmost dot.
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph[static_cast<size_t>(row)] & (4 >> col))
                        Dot(left + (static_cast<int>(k) * 4 + col) * DIGIT_SCALE, top + row * DIGIT_SCALE);
        }
    }
    void Dot(int left, int top) {
        for (int y = top; y < top + DIGIT_SCALE; ++y)
            for (int x = left; x < left + DIGIT_SCALE; ++x) std::copy(INK, INK + 3, At(x, y));
    }
    // A frame at half its size, each pixel the mean of four.
    void Paste(const std::vector<unsigned char>& frame, int frameWidth, int left, int top) {
        // Reads the frame's first 2 * TILE_W columns and 2 * TILE_H rows; anything beyond them in
        // a larger frame is cropped.
        for (int y = 0; y < TILE_H; ++y)
            for (int x = 0; x < TILE_W; ++x)
                for (int c = 0; c < 3; ++c) {
                    auto px = [&](int fx, int fy) {
                        return frame[(static_cast<size_t>(fy) * frameWidth + fx) * 3 +
                                     static_cast<size_t>(c)];
                    };
                    // The bytes are promoted to int before adding, so four of 255 sum to 1020
                    // without wrapping. The division rounds down: 10, 11, 11 and 11 give 10.
                    const int sum = px(2 * x, 2 * y) + px(2 * x + 1, 2 * y) + px(2 * x, 2 * y + 1) +
                                    px(2 * x + 1, 2 * y + 1);
                    At(left + x, top + y)[c] = static_cast<unsigned char>(sum / 4);
                }
    }
};

// The camera straight above the playground that starts at zOffset, high enough to see all of it.
void LookDownOn(Camera& camera, float zOffset) {
    const float halfFov = camera.FieldOfView() * 0.5f * 3.14159265f / 180.0f;
    const float margin = 0.35f;
    const float halfLength = GroundGenerator::PLAYGROUND_HEIGHT * 0.5f + margin;
    const float halfWidth = GroundGenerator::PLAYGROUND_WIDTH * 0.5f + margin;
    // A half extent h fills half the view's height at distance h / tan(halfFov). Dividing the half
    // width by the aspect turns it into the height it needs: a half width of 3 at aspect 0.6 needs
    // 5, which would win over a half length of 4.
    const float height = std::max(halfLength, halfWidth / camera.Aspect()) / std::tan(halfFov);
    camera.transform().SetPosition(
        {GroundGenerator::PlaygroundCenter(), height, zOffset + GroundGenerator::PLAYGROUND_HEIGHT * 0.5f});
    camera.transform().SetEulerAngles({90, 0, 0});
}

}  // namespace

int DrawContactSheet(GameScene& scene, Window& window, const std::filesystem::path& file) {
    // No interstitial between the levels, and no player: nothing but the levels is drawn.
    GameSettings::SetBool("no_ads", true);
    Engine engine(std::make_unique<VirtualFrameClock>(1.0 / 60.0));
    engine.System<Renderer3D>();
    ScriptedPointer::Install();
    engine.LoadScene([&] { BuildGameScene(scene); });
    engine.Step();

    const int levels = scene.content.levels.LevelsAmount();
    // Eight levels make 2 rows of up to 6 and a sheet of 2082 x 650 pixels. With no levels the
    // loop is skipped and an 18 x 18 sheet of plain background goes to WritePng.
    Sheet sheet(Layout::Width(levels), Layout::Height(levels));
    const float zOffsets[2] = {0, GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET};
    std::vector<unsigned char> frame;
    for (int n = 1; n <= levels; ++n) {
        // The number n is not passed to the controller, so the labels match only while the levels
        // are loaded in sequence from the first.
        if (n == 1)
            GameController::LoadFirstLevel();
        else
            GameController::LoadNextLevel();
        engine.Step();
        const int left = Layout::Left(n);
        const int top = Layout::Top(n);
        // The digits start 4 pixels into the label strip and end 10 above the picture. Level 8 has
        // its picture at 362, 368 and its number at 362, 338.
        sheet.Number(n, left, top - Layout::LABEL_HEIGHT + 4);
        for (int stage = 0; stage < 2; ++stage) {
            Camera* camera = Camera::main();
            if (camera == nullptr) {
                Debug::LogError("Contact sheet: the scene has no camera");
                return 1;
            }
            LookDownOn(*camera, zOffsets[stage]);
            // The camera has just moved, so a step has to draw the new view before ReadFrame;
            // without it the pixels would show the previous one.
            engine.Step();
            int width = 0, height = 0;
            if (!window.ReadFrame(width, height, frame)) return 1;
            // Paste indexes the frame unchecked, so a frame below 320 x 528 must be refused here.
            if (width < 2 * TILE_W || height < 2 * TILE_H) {
                Debug::LogError("Contact sheet: the window is " + std::to_string(width) + "x" +
                                std::to_string(height) + ", smaller than a playground's picture");
                return 1;
            }
            sheet.Paste(frame, width, left + stage * (TILE_W + Layout::GAP), top);
        }
    }
    if (!WritePng(file, sheet.width, sheet.height, sheet.rgb)) return 1;
    Debug::Log("Saved the contact sheet of " + std::to_string(levels) + " levels to " + file.string());
    return 0;
}
