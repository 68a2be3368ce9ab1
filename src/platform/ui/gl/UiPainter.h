#pragma once
// Draws interface quads with one shader: a picture or text texture tinted by a colour, cut by a fill and
// shaped by a signed distance (rounded corners, ring, sunburst), antialiased over about a pixel. One draw
// call per quad; nothing is allocated once it is made.
#include "platform/engine/Math.h"
#include "platform/render/Rect.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/ui/Image.h"
#include "platform/ui/gl/UiShapes.h"

struct UiQuad {
    Rect rect;             // in the element's own units
    Matrix4x4 toScreen;    // from those units to screen pixels
    Color color;           // straight alpha
    unsigned texture = 0;  // 0 draws white
    Rect uv{0, 0, 1, 1};   // the texture's part; a negative height samples it upside down
    UiShape shape = UiShape::Rectangle;
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
};

class UiPainter {
public:
    // Needs a current GL context; a shader that does not build is logged and Ready() stays false.
    UiPainter();
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    bool Ready() const { return _program.Id() != 0; }

    // Sets the state for drawing over the framebuffer bound now, whose size this is: blending on, depth
    // test, culling and scissor off. End() unbinds the program and turns blending off again.
    void Begin(int width, int height);
    void Draw(const UiQuad& quad);
    void End();

private:
    struct Uniforms {
        int toClip, uvRect, color, sizePx, shape, shapeSize, fillMethod, fillOrigin, fillClockwise,
            fillAmount, texture;
    };

    GlProgram _program;
    unsigned _vertexArray = 0;
    unsigned _vertexBuffer = 0;
    unsigned _whiteTexture = 0;
    Uniforms _uniforms{};
    Matrix4x4 _screenToClip;
};
