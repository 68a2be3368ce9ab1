/*
 * Feeds hand-built SDL key, controller and device events to an SdlControls and checks the
 * ControlFrame that Poll returns. The builders zero an SDL_Event and fill in just the fields they
 * are given, so no real device is needed. Feed hands over a batch before the next Poll, so a test
 * decides which events share a frame. Poll changes state: steer lasts while the input is held, but
 * navigate and confirm are spent by the poll that reports them, so checks on several fields of one
 * frame keep it in a variable.
 */
#include <SDL2/SDL.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/input/sdl/SdlControls.h"

namespace {

SDL_Event Key(SDL_Keycode key, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = pad;
    event.cbutton.button = static_cast<Uint8>(button);
    return event;
}

SDL_Event Stick(SDL_JoystickID pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = pad;
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = value;
    return event;
}

// For a removal SDL puts the joystick instance id in which, the same number that button and axis
// events carry.
SDL_Event Device(Uint32 type, Sint32 which) {
    SDL_Event event{};
    event.type = type;
    event.cdevice.which = which;
    return event;
}

void ExpectSteer(const ControlFrame& frame, Vector2 expected) {
    EXPECT_NEAR(frame.steer.x, expected.x, 1e-4f);
    EXPECT_NEAR(frame.steer.y, expected.y, 1e-4f);
}

class SdlControlsTest : public ::testing::Test {
protected:
    void Feed(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& event : events) controls.HandleEvent(event);
    }
    SdlControls controls;
};

TEST_F(SdlControlsTest, ArrowsAndWasdSteerHeldAndNavigateWhenPressed) {
    Feed({Key(SDLK_RIGHT, true), Key(SDLK_w, true)});
    ControlFrame frame = controls.Poll();
    ExpectSteer(frame, Vector2{1, 1}.Normalized());
    EXPECT_EQ(frame.navigate, Vector2(0, 1)) << "the last direction pressed";
    frame = controls.Poll();
    ExpectSteer(frame, Vector2{1, 1}.Normalized());
    EXPECT_EQ(frame.navigate, Vector2()) << "a held key navigates once";

    // Right is still held from the first batch, so x is 1 - 1 = 0, and releasing W takes y back to
    // 0.
    Feed({Key(SDLK_w, false), Key(SDLK_a, true)});
    ExpectSteer(controls.Poll(), {0, 0});  // left and right cancel
    Feed({Key(SDLK_RIGHT, false), Key(SDLK_a, false), Key(SDLK_DOWN, true)});
    ExpectSteer(controls.Poll(), {0, -1});
    Feed({Key(SDLK_DOWN, false)});
    ExpectSteer(controls.Poll(), {0, 0});
}

TEST_F(SdlControlsTest, SpaceEnterAndEscAnswerButAltEnterIsTheWindowsAndRepeatsAreIgnored) {
    struct Case {
        SDL_Event event;
        bool confirm, back;
    };
    SDL_Event repeat = Key(SDLK_SPACE, true);
    // SDL marks the key-downs of a held key with a non-zero repeat; Key leaves it at 0, a real
    // press.
    repeat.key.repeat = 1;
    const std::vector<Case> cases{
        {Key(SDLK_SPACE, true), true, false},
        {Key(SDLK_RETURN, true), true, false},
        {Key(SDLK_KP_ENTER, true), true, false},
        {Key(SDLK_ESCAPE, true), false, true},
        {Key(SDLK_RETURN, true, KMOD_LALT), false, false},
        {Key(SDLK_SPACE, false), false, false},
        {repeat, false, false},
        {Key(SDLK_q, true), false, false},
    };
    // The cases share one SdlControls, so their order counts: space is released before the repeat
    // case, which leaves the repeat flag as the reason for its missing confirm.
    for (const Case& c : cases) {
        controls.HandleEvent(c.event);
        const ControlFrame frame = controls.Poll();
        EXPECT_EQ(frame.confirm, c.confirm) << c.event.key.keysym.sym;
        EXPECT_EQ(frame.back, c.back) << c.event.key.keysym.sym;
        EXPECT_FALSE(controls.Poll().confirm) << "a press is reported once";
    }
}

TEST_F(SdlControlsTest, APadsStickAndDpadSteerAndItsButtonsAnswer) {
    constexpr SDL_JoystickID PAD = 7;
    Feed({Stick(PAD, SDL_CONTROLLER_AXIS_LEFTX, 5000)});  // inside the dead zone
    ControlFrame frame = controls.Poll();
    ExpectSteer(frame, {0, 0});
    EXPECT_EQ(frame.navigate, Vector2());

    Feed({Stick(PAD, SDL_CONTROLLER_AXIS_LEFTX, 32767), Stick(PAD, SDL_CONTROLLER_AXIS_LEFTY, 0)});
    frame = controls.Poll();
    ExpectSteer(frame, {1, 0});
    EXPECT_EQ(frame.navigate, Vector2(1, 0));
    // LEFTX keeps its 32767, so the stick moves from right into the corner without passing the
    // centre.
    Feed({Stick(PAD, SDL_CONTROLLER_AXIS_LEFTY, -32768)});  // pushed up as well: no second step
    frame = controls.Poll();
    EXPECT_EQ(frame.navigate, Vector2());
    EXPECT_GT(frame.steer.y, 0.5f) << "SDL's stick y points down";

    // Centring the stick first leaves the D-pad as the sole source of steer.
    Feed({Stick(PAD, SDL_CONTROLLER_AXIS_LEFTX, 0), Stick(PAD, SDL_CONTROLLER_AXIS_LEFTY, 0),
          PadButton(PAD, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true),
          PadButton(PAD, SDL_CONTROLLER_BUTTON_A, true)});
    frame = controls.Poll();
    ExpectSteer(frame, {-1, 0});
    EXPECT_EQ(frame.navigate, Vector2(-1, 0));
    EXPECT_TRUE(frame.confirm);
    // A has had no release event, yet confirm must be false in the next frame.
    Feed({PadButton(PAD, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false),
          PadButton(PAD, SDL_CONTROLLER_BUTTON_B, true)});
    frame = controls.Poll();
    ExpectSteer(frame, {0, 0});
    EXPECT_TRUE(frame.back);
    EXPECT_FALSE(frame.confirm);
}

TEST_F(SdlControlsTest, AnUnpluggedPadLetsGoOfWhatItHeld) {
    constexpr SDL_JoystickID PAD = 3;
    Feed({PadButton(PAD, SDL_CONTROLLER_BUTTON_DPAD_UP, true), Key(SDLK_LEFT, true)});
    ExpectSteer(controls.Poll(), Vector2{-1, 1}.Normalized());
    // No button-up precedes the removal, so the pad's up must be dropped here, while the
    // keyboard's left stays.
    Feed({Device(SDL_CONTROLLERDEVICEREMOVED, PAD)});
    ExpectSteer(controls.Poll(), {-1, 0});
}

}  // namespace
