#pragma once
// `--contact-sheet FILE`: every level's two playgrounds seen from straight above, side by side under the
// level's number, in rows of levels on one PNG, so a designer sees all levels at once.
#include <filesystem>

class Window;
struct GameScene;

struct ContactSheetLayout {
    // The window each playground is drawn in; the sheet keeps it at half size, smoothed.
    static constexpr int RENDER_WIDTH = 320;
    static constexpr int RENDER_HEIGHT = 528;
    static constexpr int TILE_WIDTH = RENDER_WIDTH / 2;
    static constexpr int TILE_HEIGHT = RENDER_HEIGHT / 2;
    static constexpr int LEVELS_PER_ROW = 6;
    static constexpr int GAP = 6;            // between the two playgrounds of a level
    static constexpr int MARGIN = 18;        // around each level
    static constexpr int LABEL_HEIGHT = 34;  // the strip with the level's number
    static constexpr int CELL_WIDTH = 2 * TILE_WIDTH + GAP + MARGIN;
    static constexpr int CELL_HEIGHT = TILE_HEIGHT + LABEL_HEIGHT + MARGIN;

    // Where level n's (from 1) first playground starts on the sheet; the second is TILE_WIDTH + GAP on.
    static constexpr int Left(int n) { return MARGIN + (n - 1) % LEVELS_PER_ROW * CELL_WIDTH; }
    static constexpr int Top(int n) { return MARGIN + (n - 1) / LEVELS_PER_ROW * CELL_HEIGHT + LABEL_HEIGHT; }
    static constexpr int Width(int levels) {
        return (levels < LEVELS_PER_ROW ? levels : LEVELS_PER_ROW) * CELL_WIDTH + MARGIN;
    }
    static constexpr int Height(int levels) {
        return (levels + LEVELS_PER_ROW - 1) / LEVELS_PER_ROW * CELL_HEIGHT + MARGIN;
    }
};

// Builds the game scene in an engine of its own and draws it level by level into the open window (its GL
// context current, the Screen sized to RENDER_WIDTH x RENDER_HEIGHT). Returns the exit code: 0 written, 1
// not.
int DrawContactSheet(GameScene& scene, Window& window, const std::filesystem::path& file);
