/*
 * Checks how mouse and touch events become one pointer in drawable pixels, measured from the
 * bottom left. The first tests call the two conversion functions directly. The fixture then feeds
 * hand-built SDL events to a pointer with a fixed window size and polls it as a frame loop would,
 * comparing press, hold, release and position in one value. Requests for mouse capture go through
 * a callback into a global list, which the fixture empties before each test. The last test sends
 * events through SDL's own queue and a real hidden window instead.
 */
#include <SDL2/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/input/sdl/SdlPointer.h"

namespace {

// The first pair is the size in window units, the second the drawable in pixels. Here both agree;
// in HIDPI one window unit covers two pixels.
constexpr WindowSize PLAIN{540, 960, 540, 960};
constexpr WindowSize HIDPI{270, 480, 540, 960};

// The input is in window units with y running down, while the expected position is in pixels with
// y running up.
struct MouseCase {
    std::string name;
    WindowSize size;
    int x, y;
    Vector2 expected;
};

// The half unit is added before scaling, so the result is the centre of the window unit. HiDPI
// (100, 200) gives x = 100.5 × 2 = 201 and y = 960 - 200.5 × 2 = 559. Positions outside the window
// are not clamped, which drags need.
TEST(PointerPixelsTest, MouseWindowUnitsBecomeDrawablePixelCentresFromTheBottomLeft) {
    const std::vector<MouseCase> cases{
        {"top left", PLAIN, 0, 0, {0.5f, 959.5f}},
        {"bottom right", PLAIN, 539, 959, {539.5f, 0.5f}},
        {"middle", PLAIN, 270, 480, {270.5f, 479.5f}},
        {"hidpi top left", HIDPI, 0, 0, {1, 959}},
        {"hidpi bottom right", HIDPI, 269, 479, {539, 1}},
        {"hidpi inside", HIDPI, 100, 200, {201, 559}},
        {"dragged out past the right and top", PLAIN, 600, -10, {600.5f, 969.5f}},
    };
    for (const MouseCase& c : cases) {
        Vector2 p = MouseToPointerPixels(c.x, c.y, c.size);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.name;
    }
}

// With a width and height of zero a plain division would give infinity or NaN. Only finiteness is
// required here, not a particular position.
TEST(PointerPixelsTest, AWindowWithNoSizeGivesFinitePositions) {
    Vector2 p = MouseToPointerPixels(10, 10, WindowSize{});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// Here x and y are fractions of the window from its top left corner, not window units.
struct TouchCase {
    std::string name;
    WindowSize size;
    float x, y;
    Vector2 expected;
};

// Touches get no half pixel, so the corners land exactly on the drawable's edges. A quarter of the
// way down 960 pixels gives 960 - 240 = 720, whatever the window units are.
TEST(PointerPixelsTest, NormalisedTouchesSpanTheDrawableFromTheBottomLeft) {
    const std::vector<TouchCase> cases{
        {"top left", PLAIN, 0, 0, {0, 960}},
        {"bottom right", PLAIN, 1, 1, {540, 0}},
        {"quarter down the middle", PLAIN, 0.5f, 0.25f, {270, 720}},
        {"hidpi uses pixels, not window units", HIDPI, 0.5f, 0.25f, {270, 720}},
    };
    for (const TouchCase& c : cases) {
        Vector2 p = TouchToPointerPixels(c.x, c.y, c.size);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.name;
    }
}

// A 100 x 200 window without HiDPI: mouse (x, y) lands on (x + 0.5, 199.5 - y).
constexpr WindowSize WINDOW{100, 200, 100, 200};

// The zeroed event leaves windowID at 0. That is enough where Feed hands over the size, but the
// queue test has to fill it in.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 mouse = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.which = mouse;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event MouseMotion(int x, int y, Uint32 mouse = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = mouse;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// The default touch device is 1, because SDL_MOUSE_TOUCHID marks touches that SDL makes up from
// the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = touch;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// One poll's result as a single comparable value, so an unexpected edge fails a test just as a
// wrong position does.
struct Seen {
    bool down, held, up;
    Vector2 position;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument lookup and prints readable fields when a comparison fails.
void PrintTo(const Seen& s, std::ostream* out) {
    *out << "{down " << s.down << ", held " << s.held << ", up " << s.up << ", at " << s.position.x << ","
         << s.position.y << "}";
}

// What the pointer asked of the window's mouse capture, in order.
std::vector<bool> g_captures;
// The callback receives nothing but the flag, so it has no fixture to write to and records into
// the global.
void RecordCapture(bool capture) {
    g_captures.push_back(capture);
}

class SdlPointerTest : public ::testing::Test {
protected:
    // The global list outlives each fixture, so requests left by an earlier test would otherwise
    // be counted here.
    SdlPointerTest() { g_captures.clear(); }

    void Feed(const SDL_Event& event) { pointer.HandleEvent(event, WINDOW); }
    // Each call consumes a frame: wentDown and wentUp are reported once, so a test that polls to
    // move on also discards those edges.
    Seen Poll() {
        PointerFrame f = pointer.Poll();
        return {f.wentDown, f.held, f.wentUp, f.position};
    }

    SdlPointer pointer{&RecordCapture};
};

// A drag that leaves the window goes on: the window keeps the mouse from the press to the release, and only
// for the mouse (a finger stays with its screen anyway).
TEST_F(SdlPointerTest, TheWindowKeepsTheMouseWhileItsButtonIsHeld) {
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    Poll();
    EXPECT_EQ(g_captures, (std::vector<bool>{true}));
    Feed(MouseMotion(-300, 900));  // far outside the 100 x 200 window
    // The position goes on past the edges: 199.5 - 900 = -700.5.
    EXPECT_EQ(Poll(), (Seen{false, true, false, {-299.5f, -700.5f}}));
    Feed(MouseButton(SDL_MOUSEBUTTONUP, -300, 900));
    Poll();
    // The second poll after the release shows that the mouse is let go once, not again on every
    // idle frame.
    Poll();
    EXPECT_EQ(g_captures, (std::vector<bool>{true, false}));
    Feed(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Poll();
    EXPECT_EQ(g_captures.size(), 2u);
}

// Button events carry a position too, so the release at (31, 41) moves the pointer without a
// motion event. The last poll shows that the edge is gone while the position stays.
TEST_F(SdlPointerTest, LeftButtonPressesDragsAndReleases) {
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    EXPECT_EQ(Poll(), (Seen{true, true, false, {10.5f, 179.5f}}));
    Feed(MouseMotion(30, 40));
    EXPECT_EQ(Poll(), (Seen{false, true, false, {30.5f, 159.5f}}));
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 31, 41));
    EXPECT_EQ(Poll(), (Seen{false, false, true, {31.5f, 158.5f}}));
    EXPECT_EQ(Poll(), (Seen{false, false, false, {31.5f, 158.5f}}));
}

TEST_F(SdlPointerTest, HoveringMovesThePointerWithoutPressingIt) {
    Feed(MouseMotion(50, 100));
    EXPECT_EQ(Poll(), (Seen{false, false, false, {50.5f, 99.5f}}));
}

// SDL can repeat a touch as a mouse event and a mouse press as a touch, marked by these special
// ids. Taking both would count one press twice. The pointer must stay at its initial (0, 0).
TEST_F(SdlPointerTest, IgnoresOtherButtonsAndTheMirrorsOfTouchAndMouse) {
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT));
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    Feed(MouseMotion(70, 80, SDL_TOUCH_MOUSEID));
    Feed(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    EXPECT_EQ(Poll(), (Seen{false, false, false, {0, 0}}));
}

// Both the touch device and the finger number identify the finger being followed. On the 100 x 200
// window (0.1, 0.1) becomes (10, 200 - 20) = (10, 180).
TEST_F(SdlPointerTest, FollowsOnlyTheFirstFingerUntilItLifts) {
    Feed(Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
    EXPECT_EQ(Poll(), (Seen{true, true, false, {10, 180}}));

    // A second finger and the mouse change nothing while the first is down.
    Feed(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
    Feed(Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f));
    Feed(Finger(SDL_FINGERUP, 8, 0.8f, 0.8f));
    Feed(Finger(SDL_FINGERUP, 7, 0.8f, 0.8f, 2));  // same finger number on another touch device
    Feed(MouseMotion(90, 10));
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 90, 10));
    EXPECT_EQ(Poll(), (Seen{false, true, false, {10, 180}}));

    Feed(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f));
    EXPECT_EQ(Poll(), (Seen{false, true, false, {50, 150}}));
    Feed(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    EXPECT_EQ(Poll(), (Seen{false, false, true, {50, 100}}));

    // Finger 8 was ignored before, but with finger 7 lifted a new touch from it starts a press.
    Feed(Finger(SDL_FINGERDOWN, 8, 0.2f, 0.5f));
    EXPECT_EQ(Poll(), (Seen{true, true, false, {20, 100}}));
}

// Both events arrive before the first poll. The release is held back for the next one, so a quick
// tap is still seen as a press.
TEST_F(SdlPointerTest, APressAndReleaseBetweenPollsGoDownAndUpOverTwoFrames) {
    Feed(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Feed(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    EXPECT_EQ(Poll(), (Seen{true, true, false, {50, 100}}));
    EXPECT_EQ(Poll(), (Seen{false, false, true, {50, 100}}));
    EXPECT_EQ(Poll(), (Seen{false, false, false, {50, 100}}));
}

// The release and the new press cancel out within one frame: no edge is reported, but the position
// jumps to the new press.
TEST_F(SdlPointerTest, AReleaseAndPressBetweenPollsKeepThePointerDown) {
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    Poll();
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 10, 20));
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 60, 20));
    EXPECT_EQ(Poll(), (Seen{false, true, false, {60.5f, 179.5f}}));
}

// The path a real run takes: the video backend pushes events into SDL's queue and the watch maps them with
// the size of the window they belong to.
TEST(SdlPointerQueueTest, TakesPointerEventsFromSdlsQueue) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("pointer", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The scope ends the pointer's life before the window and SDL's video subsystem go away.
        SdlPointer pointer;
        SDL_Event press = MouseButton(SDL_MOUSEBUTTONDOWN, 4, 5);
        press.button.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&press);
        // If this release were taken, it could show up one frame late, as a quick tap's does. That
        // is why held is checked on the second poll as well.
        SDL_Event stray = MouseButton(SDL_MOUSEBUTTONUP, 4, 5);
        stray.button.windowID = SDL_GetWindowID(window) + 100;  // no such window
        SDL_PushEvent(&stray);
        PointerFrame frame = pointer.Poll();
        EXPECT_TRUE(frame.wentDown);
        EXPECT_TRUE(frame.held);
        EXPECT_FLOAT_EQ(frame.position.x, 4.5f);
        // The window is 30 high, so y = 30 - 5.5 = 24.5.
        EXPECT_FLOAT_EQ(frame.position.y, 24.5f);
        EXPECT_TRUE(pointer.Poll().held);
    }
    // Events still in SDL's queue would otherwise be left for whatever uses it next.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
