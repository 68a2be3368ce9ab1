#pragma once
// Draws interface quads with one shader: a picture or text texture tinted by a colour, cut by a fill and
// shaped by a signed distance (rounded corners, ring, sunburst), antialiased over about a pixel.
//
// Quads are collected between Begin() and End() and drawn at End() in the order they came, one draw call
// for each run of consecutive quads that read the same texture: every quad's own values travel with its
// vertices. The arrays are reused from frame to frame, so once they are as large as the busiest frame
// asked, nothing is allocated.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Rect.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/ui/Image.h"
#include "platform/ui/gl/UiShapes.h"

struct UiQuad {
    Rect rect;             // in the element's own units
    Matrix4x4 toScreen;    // from those units to screen pixels
    Color color;           // straight alpha
    unsigned texture = 0;  // a GL texture
    Rect texels;           // the texture's part in texels; a negative height reads it upside down
    UiShape shape = UiShape::Rectangle;
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
};

struct UiVertex {
    std::array<float, 2> position;  // on the clip square
    std::array<float, 2> corner;    // 0..1 across the quad
    std::array<float, 2> texel;
    std::array<float, 4> color;
    std::array<float, 4> shape;  // size in pixels, shape size, fill amount
    std::uint32_t modes;         // shape, fill method, fill origin, clockwise: a byte each
};

class UiPainter {
public:
    // Needs a current GL context; a shader that does not build is logged and Ready() stays false.
    UiPainter();
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    bool Ready() const { return _program.Id() != 0; }

    // Starts collecting for the framebuffer bound at End(), whose size this is.
    void Begin(int width, int height);
    void Draw(const UiQuad& quad);
    // Draws what was collected over the framebuffer: blending on, depth test, culling and scissor off; then
    // unbinds the program and turns blending off again.
    void End();

    // Of the last End().
    int DrawCalls() const { return _drawCalls; }
    int Quads() const { return static_cast<int>(_vertices.size() / 4); }

private:
    static constexpr size_t INITIAL_QUADS = 256;

    struct Run {
        unsigned texture;
        size_t quads;
    };

    void Reserve(size_t quads);

    GlProgram _program;
    int _textureUniform = -1;
    unsigned _vertexArray = 0;
    unsigned _vertexBuffer = 0;
    unsigned _indexBuffer = 0;
    size_t _capacity = 0;  // quads GL's buffers hold
    std::vector<UiVertex> _vertices;
    std::vector<Run> _runs;
    int _drawCalls = 0;
    int _width = 0;
    int _height = 0;
    Matrix4x4 _screenToClip;
};
