/*
 * Opens real SDL windows with a GL context and checks what comes out of them: pictures read back
 * from disk, the Screen size, pause and quit signals, and fullscreen switches. The fixture opens a
 * small window before each test; a test then usually attaches it to the engine, queues SDL events
 * or adds a drawing system, and steps frames, because the effects are looked at after the frame
 * that handles them. Drawing systems paint known pictures, which return through a capture request,
 * a PNG in a shared temporary folder and stb_image. The tests at the end make a Window of their
 * own or go without one.
 */
#include <SDL2/SDL.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/window/Screenshot.h"
#include "platform/render/window/Window.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

// These tests need a real GL window: they run under a display server (Xvfb is enough) or, with none, on
// SDL's offscreen driver, and are skipped when neither can make one.
namespace {

// Channels are int rather than bytes, so that EXPECT_NEAR compares plain numbers.
struct Rgb {
    int r, g, b;
};

// Stands in for the drawing systems: a frame of one colour with a band of another along the bottom.
class BandedFrame final : public EngineSystem {
public:
    // Both drawing systems take the scene's slot in the frame, so the picture is complete before
    // the attached window captures and presents it.
    FrameSlot Slot() const override { return {FramePhase::Scene3D, 0}; }
    void Run() override {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // glClear obeys the scissor box, so the second clear paints the band alone. GL counts rows
        // from the bottom: rows 0 to 4 here are rows 42 to 46 of a 47-row picture stored top row
        // first.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, Screen::Width(), BAND_ROWS);
        // Alpha below one must not leak into the picture.
        glClearColor(1.0f, 0.5f, 0.0f, 0.25f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The scissor test is GL state that outlasts this call; left on, it would confine the next
        // frame's first clear to the band.
        glDisable(GL_SCISSOR_TEST);
    }
    static constexpr int BAND_ROWS = 5;
};

// A white triangle over black whose long side runs slantwise across the frame, through pixels it covers in
// part.
class SlantedEdge final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::Scene3D, 0}; }
    void Run() override {
        // Built on the first run, when a GL context is sure to be current, and kept for later
        // frames. The corners come from gl_VertexID alone: (-1,-1), (1,-1) and (-1,1), which fills
        // the lower left half and leaves the slanting side between the top left and bottom right
        // corners.
        if (_program.Id() == 0) {
            _program.Build("the slanted edge", R"(
void main() { gl_Position = vec4(gl_VertexID == 1 ? 1.0 : -1.0, gl_VertexID == 2 ? 1.0 : -1.0, 0.0, 1.0); }
)",
                           R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)");
            // A core profile context refuses to draw with no vertex array bound, even when the
            // shader reads no attributes, so an empty one is made.
            glGenVertexArrays(1, &_vertexArray);
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(_program.Id());
        glBindVertexArray(_vertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glUseProgram(0);
    }
    // Deleting the name 0 is ignored by GL, so a system that never ran needs no check here.
    ~SlantedEdge() override { glDeleteVertexArrays(1, &_vertexArray); }

private:
    GlProgram _program;
    GLuint _vertexArray = 0;
};

// Keeps each pause call in order, so a test sees repeated or missing calls and not just the last
// state.
class PauseRecorder : public Copyable<PauseRecorder> {
public:
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    std::vector<bool> calls;
};

std::filesystem::path TempFile(const std::string& name) {
    // One folder for the whole run, made at the first call. Tests therefore share it and need file
    // names of their own.
    static const TempDir dir;
    return dir.path / name;
}

// Fixture for tests that need an open window. A skip in SetUp also keeps the test's body from
// running, so the bodies may take the window and its context as given.
class WindowTest : public EngineTest {
protected:
    void SetUp() override {
        // Odd sides catch row-stride mistakes in the capture.
        if (!window.Open({.width = WIDTH, .height = HEIGHT}))
            GTEST_SKIP() << "neither a display nor SDL's offscreen driver";
        // The events pushed by hand carry this id, as SDL's own events for the window do.
        windowId = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    }

    // Puts the event at the end of SDL's queue and returns; it takes effect when a later frame
    // reads the queue. Several pushes before one Frames call are thus handled in order within that
    // frame.
    void PushWindowEvent(SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = static_cast<Uint8>(id);
        SDL_PushEvent(&event);
    }
    void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = windowId;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }

    // With three bytes a pixel a row takes 183 bytes, which GL's default pack alignment of four
    // would pad to 184; a capture that forgot this would come out sheared.
    static constexpr int WIDTH = 61;
    static constexpr int HEIGHT = 47;
    Window window;
    Uint32 windowId = 0;
};

TEST_F(WindowTest, OpensACoreContextAndSetsTheScreen) {
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 3.3 gives 33 and 4.6 gives 46, so one comparison covers both numbers; 3.2 gives 32
    // and fails.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_EQ(Screen::Width(), WIDTH);
    EXPECT_EQ(Screen::Height(), HEIGHT);
    float reported = 0;
    // SDL may have no density to report, as on a virtual display. The screen must then fall back
    // to 96, so the test asks SDL itself which of the two to expect.
    bool hasDpi = SDL_GetDisplayDPI(0, &reported, nullptr, nullptr) == 0 && reported > 0;
    EXPECT_FLOAT_EQ(Screen::Dpi(), hasDpi ? reported : 96.0f);
    EXPECT_TRUE(log.Contains("Window: 61x47"));
}

TEST_F(WindowTest, CapturesTheDrawnFrameTopRowFirstBeforeTheSwap) {
    engine.System<BandedFrame>();
    AttachWindow(engine, &window);
    std::filesystem::path file = TempFile("capture.png");
    // A file left from before must not pass for this capture.
    std::filesystem::remove(file);
    window.RequestCapture(file);
    EXPECT_EQ(window.Capture(), Window::CaptureState::Pending);
    Frames(1);
    ASSERT_EQ(window.Capture(), Window::CaptureState::Saved);

    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument 0 keeps the file's own channel count, so the check for 3 below proves that
    // no alpha was written.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(file.c_str(), &width, &height, &channels, 0),
                                                     stbi_image_free);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(width, WIDTH);
    ASSERT_EQ(height, HEIGHT);
    ASSERT_EQ(channels, 3);
    auto at = [&](int x, int row) {
        // Three bytes a pixel, rows without padding: pixel 60 of row 41 starts at (41 * 61 + 60) *
        // 3 = 7683.
        const stbi_uc* p = pixels.get() + (static_cast<size_t>(row) * width + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    auto expectNear = [](Rgb seen, Rgb expected, const char* where) {
        EXPECT_NEAR(seen.r, expected.r, 2) << where;
        EXPECT_NEAR(seen.g, expected.g, 2) << where;
        EXPECT_NEAR(seen.b, expected.b, 2) << where;
    };
    // The clear colours times 255: 0.2, 0.4 and 0.6 give 51, 102 and 153. The band's 0.5 gives
    // 127.5, which may round either way, hence the tolerance of 2.
    const Rgb sky{51, 102, 153};
    const Rgb band{255, 128, 0};
    expectNear(at(0, 0), sky, "top left");
    // Row 41, the last one of sky; together with the next check it pins the band's edge to the row
    // and would show a picture saved upside down.
    expectNear(at(WIDTH - 1, HEIGHT - 1 - BandedFrame::BAND_ROWS), sky, "right above the band");
    expectNear(at(0, HEIGHT - BandedFrame::BAND_ROWS), band, "top of the band");
    expectNear(at(WIDTH - 1, HEIGHT - 1), band, "bottom right");
    // With the file gone, a request still alive in the next frame would show by writing it again.
    std::filesystem::remove(file);

    Frames(1);  // a capture is taken once
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(WindowTest, SmoothsTheEdgesOfWhatIsDrawn) {
    engine.System<SlantedEdge>();
    AttachWindow(engine, &window);
    const std::filesystem::path file = TempFile("edge.png");
    window.RequestCapture(file);
    Frames(1);
    ASSERT_EQ(window.Capture(), Window::CaptureState::Saved);
    int width = 0, height = 0, channels = 0;
    // Asks for one grey channel, so a pixel is one byte and a row is exactly width bytes, whatever
    // the file holds.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(file.c_str(), &width, &height, &channels, 1),
                                                     stbi_image_free);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    // Along the edge, each row has a pixel that is partly covered and so comes out grey.
    int smoothedRows = 0;
    for (int row = 0; row < height; ++row) {
        const stbi_uc* line = pixels.get() + static_cast<size_t>(row) * width;
        // Adds one for a row with any grey in it. Four samples a pixel give shades near 64, 128
        // and 191, all inside the range, while an edge without smoothing has just 0 and 255.
        smoothedRows += std::any_of(line, line + width, [](stbi_uc v) { return v > 40 && v < 215; });
    }
    EXPECT_TRUE(log.Contains("4x multisampling"));
    EXPECT_GT(smoothedRows, height / 2) << "of " << height << " rows";
    std::filesystem::remove(file);
}

TEST_F(WindowTest, ACaptureThatCannotBeWrittenFailsAndIsLogged) {
    std::filesystem::path file = TempFile("missing-folder") / "frame.png";
    window.RequestCapture(file);
    // Presented by hand, with no engine attached: the capture is carried out by Present itself,
    // and its outcome is known when Present returns.
    window.Present();
    EXPECT_EQ(window.Capture(), Window::CaptureState::Failed);
    EXPECT_TRUE(log.Contains("Screenshot: cannot write " + file.string()));
}

TEST_F(WindowTest, PausesWhileUnfocusedOrMinimisedAndResumesWhenBothAreBack) {
    auto* recorder = GameObject::Create("recorder")->AddComponent<PauseRecorder>();
    AttachWindow(engine, &window);
    Frames(1);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // The second loss must not count twice. Focus and minimising are states, not counters, so the
    // single gain below ends the loss, and the window stays paused because it is still minimised.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(1);
    EXPECT_EQ(recorder->calls, std::vector<bool>{true});
    EXPECT_TRUE(window.ApplicationPaused());
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    // Focus was already back, so this event changes nothing and the recorder gets one resume, not
    // two.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(1);
    EXPECT_EQ(recorder->calls, (std::vector<bool>{true, false}));
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // A frame between the two events, so that the pause is delivered before the window is
    // restored.
    Frames(1);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Frames(1);
    EXPECT_EQ(recorder->calls, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(engine.QuitRequested());
}

// Esc belongs to the game's screens, which ask before quitting.
TEST_F(WindowTest, KeysDoNotQuit) {
    AttachWindow(engine, &window);
    PushKey(SDLK_q);
    // Return without Alt; with Alt held it switches fullscreen instead.
    PushKey(SDLK_RETURN);
    PushKey(SDLK_ESCAPE);
    Frames(1);
    EXPECT_FALSE(engine.QuitRequested());
}

// The two ways SDL tells of an end: one for the whole application, one for a single window.
enum class QuitEvent { Quit, Close };

// Takes the parameter through WithParamInterface because WindowTest already brings in
// ::testing::Test; TestWithParam would add a second copy of it.
class WindowQuitTest : public WindowTest, public ::testing::WithParamInterface<QuitEvent> {};

TEST_P(WindowQuitTest, AsksTheEngineToQuit) {
    AttachWindow(engine, &window);
    Frames(1);
    ASSERT_FALSE(engine.QuitRequested());
    switch (GetParam()) {
        case QuitEvent::Quit: {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            break;
        }
        case QuitEvent::Close:
            // SDL adds its own quit event when the last window is really closed, but not for an
            // event pushed by hand, so the window has to act on the close itself.
            PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
            break;
    }
    Frames(1);
    EXPECT_TRUE(engine.QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Events, WindowQuitTest, ::testing::Values(QuitEvent::Quit, QuitEvent::Close));

TEST_F(WindowTest, AResizeSetsTheScreenAndViewportToTheDrawableSize) {
    AttachWindow(engine, &window);
    // Compared below in pixels, so the test relies on a drawable pixel for each unit of window
    // size.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 80, 120);
    Frames(1);
    EXPECT_EQ(Screen::Width(), 80);
    EXPECT_EQ(Screen::Height(), 120);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 80, 120}));
}

TEST_F(WindowTest, F11AndAltEnterToggleFullscreen) {
    AttachWindow(engine, &window);
    PushKey(SDLK_F11);
    Frames(1);
    EXPECT_TRUE(window.IsFullscreen());
    PushKey(SDLK_RETURN, KMOD_LALT);
    Frames(1);
    EXPECT_FALSE(window.IsFullscreen());
    // The keypad's Enter and the right Alt count like the main keys. Each press gets its own
    // frame, since two switches in one would cancel out.
    PushKey(SDLK_KP_ENTER, KMOD_RALT);
    Frames(1);
    EXPECT_TRUE(window.IsFullscreen());
}

TEST_F(WindowTest, ThePlacementKeepsTheWindowedSizeThroughFullscreen) {
    AttachWindow(engine, &window);
    // Resized first, so that a placement remembering the size given to Open, 61x47, would be
    // caught.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 90, 140);
    Frames(1);
    EXPECT_EQ(window.Placement().width, 90);
    EXPECT_EQ(window.Placement().height, 140);
    EXPECT_FALSE(window.Placement().fullscreen);
    PushKey(SDLK_F11);
    Frames(1);
    const WindowPlacement full = window.Placement();
    EXPECT_TRUE(full.fullscreen);
    EXPECT_EQ(full.width, 90) << "the size to come back to, not the full screen's";
    EXPECT_EQ(full.height, 140);
}

// Runs under Xvfb, which has no window manager: the fullscreen switch is asked for but never carried out,
// so the window keeps its size, and so must the screen the frames are drawn for.
TEST_F(WindowTest, FullscreenFollowsTheSizeTheWindowReallyHas) {
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "needs an X server";
    AttachWindow(engine, &window);
    // The same key twice: into fullscreen and back out. Several frames follow each press, so that
    // size events arriving late are covered too.
    for (SDL_Keycode key : {SDLK_F11, SDLK_F11}) {
        PushKey(key);
        Frames(3);
        EXPECT_EQ(Screen::Width(), WIDTH);
        EXPECT_EQ(Screen::Height(), HEIGHT);
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, WIDTH, HEIGHT}));
    }
}

// Both cases open in fullscreen, so the placement must report the windowed position even though
// the window has not been shown there. The Window is local to the loop, which closes the first
// before the second opens.
TEST(WindowSizeTest, OpensWhereItWasLeftUnlessNoDisplayShowsThatPlace) {
    struct Case {
        int x, y;
        bool onScreen;
    };
    for (const Case& c :
         {Case{.x = 30, .y = 40, .onScreen = true}, Case{.x = -50000, .y = 70000, .onScreen = false}}) {
        Window window;
        WindowSettings settings;
        settings.width = 120;
        settings.height = 160;
        settings.x = c.x;
        settings.y = c.y;
        settings.fullscreen = true;
        if (!window.Open(settings)) GTEST_SKIP() << "neither a display nor SDL's offscreen driver";
        EXPECT_TRUE(window.IsFullscreen());
        if (c.onScreen) {
            EXPECT_EQ(window.Placement().x, c.x);
            EXPECT_EQ(window.Placement().y, c.y);
        } else {
            EXPECT_NE(window.Placement().x, c.x) << "centred instead";
        }
    }
}

TEST(WindowSizeTest, ASideThatIsNotPositiveTakesItsDefault) {
    LogCapture log;
    Window window;
    bool opened = window.Open({.width = 200, .height = 0});
    // Checked before the skip, because the message is expected even where no window can be made.
    // The width is good and stays; only the height takes its default.
    EXPECT_TRUE(log.Contains("Window: ignoring the size 200x0, opening 200x960"));
    if (!opened) GTEST_SKIP() << "neither a display nor SDL's offscreen driver";
    EXPECT_EQ(Screen::Width(), 200);
    EXPECT_EQ(Screen::Height(), 960);
}

// Needs no GL context to be current, so a window still open from an earlier test would break it.
TEST(ScreenshotTest, FailsWithoutAGlWindow) {
    LogCapture log;
    EXPECT_FALSE(SaveScreenshot(TempFile("no-window.png")));
    EXPECT_TRUE(log.Contains("Screenshot: no current OpenGL window"));
}

TEST(WindowCaptureTest, ACaptureAskedOfAClosedWindowFailsAtOnce) {
    LogCapture log;
    Window window;
    window.RequestCapture(TempFile("closed.png"));
    // Failed without any Present: no frame will come to carry the request out, so left pending it
    // would keep its caller waiting for good.
    EXPECT_EQ(window.Capture(), Window::CaptureState::Failed);
    EXPECT_TRUE(log.Contains("the window is not open"));
}

}  // namespace
