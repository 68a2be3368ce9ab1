#pragma once
// Draws the interface over whatever the framebuffer already holds (the 3D scene), in the interface phase of
// step 8 (Engine.h), between the 3D scene and the window's swap. The GL context must be current from its first Draw() on; it makes its GL objects there and deletes
// them when the engine goes.
//
// Canvases are drawn in the order the interface's events use (sorting order, then the earlier-made first);
// within a canvas, each object's graphics, then its children, siblings in order, so later ones end on top.
// Inactive objects and disabled graphics are skipped, and so are nested canvases, which are drawn as roots
// of their own. Each graphic is laid out by its RectTransform, rotation and scale included.
//   - An Image draws its picture stretched over its rectangle, tinted by its colour, cut by its fill; a
//     placeholder picture's name may give it rounded corners, a ring or a sunburst (see UiShapes.h).
//   - A Text draws with SDL2_ttf at its font size times the canvas's scale factor, aligned in its rectangle,
//     shrunk to fit it (see TextTextures.h). Its picture is rendered again only when the label changes.
//   - A Button that is not interactable dims its object and everything below it to half their alpha.
//   - Light labels cast a faint dark shadow straight down, so that white words read over light ground too.
//   - The focused button of the top FocusGroup, the one keys and pads would press, gets a bright frame.
// Labels' pictures and pictures up to 1024 texels a side share one texture (UiAtlas.h, UiTextures.h), and
// quads are drawn in runs that share a texture (UiPainter.h): a screen is one draw call, plus two for each
// larger picture drawn between other quads.
// In steady play a frame allocates nothing: no canvas, label or picture changes, nothing is made.
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/ui/gl/TextRules.h"

class Button;
class Image;
class Text;
class Transform;
class SpriteTextures;
class TextTextures;
class UiAtlas;
class UiPainter;

class UiRenderer final : public EngineSystem {
public:
    struct FrameStats {
        int drawCalls = 0;
        int quads = 0;          // drawn: labels and their shadows, images, the focus frame's bars
        int textsRendered = 0;  // labels whose picture was made again
    };

    UiRenderer();
    ~UiRenderer() override;

    // Takes effect at the next Draw(); the labels' pictures are made again with the new fonts.
    void SetFonts(UiFontPaths fonts);

    FrameSlot Slot() const override { return {FramePhase::Interface, 0}; }
    void Run() override { Draw(); }
    void Draw();
    const FrameStats& LastFrame() const { return _lastFrame; }

private:
    // The GL and font objects, made on the first Draw() so that a context is current by then.
    bool Prepare();
    void DrawTree(const Transform& node, float alpha, float canvasScale, bool isCanvasRoot);
    void DrawImage(const Image& image, float alpha);
    void DrawText(const Text& text, float alpha, float canvasScale);
    void DrawFocusFrame(const Button& button, float alpha);

    UiFontPaths _fonts;
    bool _fontsChanged = false;
    bool _broken = false;  // the shader did not build: nothing is drawn, and that was logged once
    std::unique_ptr<UiPainter> _painter;
    std::unique_ptr<UiAtlas> _atlas;  // before the pictures in it, so that it goes after them
    std::unique_ptr<SpriteTextures> _sprites;
    std::unique_ptr<TextTextures> _texts;
    FrameStats _lastFrame;
    const Button* _focused = nullptr;  // during a Draw
};
