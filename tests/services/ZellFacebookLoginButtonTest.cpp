/*
 * Taps a real canvas hierarchy through the scripted pointer, so a login passes from the button's
 * click to the social client's dialog and back. Results are read from the stored login count, the
 * button's active state and the captured log. The count lives in the in-memory settings and
 * survives a scene change, which lets one test stand in for a later run of the game.
 */
#include "services/ZellFacebookLoginButton.h"

#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/social/SocialClient.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "services/NetworkStatsSender.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/UiTaps.h"

namespace {

class ZellFacebookLoginButtonTest : public EngineTest {
protected:
    // The engine belongs to the base class and already exists when the pointer is installed.
    ZellFacebookLoginButtonTest() { pointer = &ScriptedPointer::Install(); }
    ~ZellFacebookLoginButtonTest() override { Device::WaitForAnswers(); }

    // A screen element holding the login button, as on the start menu; built the way a scene loads it.
    ZellFacebookLoginButton* MakeElement() {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* element = GameObject::Create("SocialLogin", &canvas->transform());
        element->AddComponent<RectTransform>();
        // Switched off before the login component is added, so that it starts only with the
        // activation at the end, when its child button exists and the click is bound.
        element->SetActive(false);
        GameObject* buttonObject = GameObject::Create("SocialLoginButton", &element->transform());
        auto* rect = buttonObject->AddComponent<RectTransform>();
        rect->SetSizeDelta({200, 100});
        buttonObject->AddComponent<Image>();
        // Each call points the member at the newest button, so after a scene change the tests look
        // at the new one.
        button = buttonObject->AddComponent<Button>();
        auto* login = element->AddComponent<ZellFacebookLoginButton>();
        button->onClick.Bind(*login, &ZellFacebookLoginButton::Login);
        element->SetActive(true);
        return login;
    }

    // Presses the login button and answers the social client's dialog.
    void LogIn(bool proceed) {
        // The dialog's buttons are looked up only after this tap, since it is what opens the
        // dialog. A failed assertion leaves LogIn alone; the calling test goes on.
        TapElement(engine, *pointer, button);
        Button* answer = proceed ? SocialClient::ContinueButton() : SocialClient::CancelButton();
        ASSERT_NE(answer, nullptr) << "the login dialog is open";
        TapElement(engine, *pointer, answer);
    }

    InMemorySettings settings;
    ScriptedPointer* pointer = nullptr;
    Button* button = nullptr;
};

TEST_F(ZellFacebookLoginButtonTest, ALoginIsCountedReportedAndHidesTheButtonInEveryLaterRun) {
    MakeElement();
    Frames(2);
    ASSERT_TRUE(button->gameObject().ActiveSelf());
    LogIn(false);
    EXPECT_EQ(ZellFacebookLoginButton::successfullLoginsCount(), 0);
    EXPECT_TRUE(button->gameObject().ActiveSelf()) << "a cancelled login changes nothing";

    LogIn(true);
    EXPECT_EQ(Prefs::GetInt("facebook_logins_count"), 1);
    EXPECT_TRUE(log.Contains("### [ZellFacebookBtn]: Login successfull! (1)"));
    EXPECT_FALSE(button->gameObject().ActiveSelf());
    // The report needs the advertising identifier, so the answer is awaited and frames are stepped
    // before counting it.
    Device::WaitForAnswers();
    Frames(2);
    EXPECT_EQ(log.Count("&type=fb_login&is_new_record=True"), 1u) << "one stats report per login";

    // A later run: hidden as soon as the element is there, before any frame.
    engine.LoadScene([&] { MakeElement(); });
    EXPECT_FALSE(button->gameObject().ActiveSelf());
    Frames(1);
    // The log is not cleared between the two runs, so three is the total for both.
    EXPECT_EQ(log.Count("### [ZellFacebookBtn]: Hide"), 3u);
}

TEST_F(ZellFacebookLoginButtonTest, EveryResumeReportsAnActivationAndAPauseNone) {
    MakeElement();
    EXPECT_TRUE(log.Contains("### [ZellFacebookBtn]: Facebook not initialized - Init"));
    Frames(1);
    EXPECT_TRUE(log.Contains("### [ZellFacebookBtn]: Activate app after init"));
    EXPECT_EQ(log.Count("SocialClient: app activation reported"), 1u);
    for (int i = 0; i < 2; ++i) {
        engine.SendApplicationPause(true);
        engine.SendApplicationPause(false);
    }
    EXPECT_EQ(log.Count("### [ZellFacebookBtn]: Facebook initialized. ActivateApp."), 2u);
    // One activation after the initialisation and one for each of the two resumes; the two pauses
    // add none.
    EXPECT_EQ(log.Count("SocialClient: app activation reported"), 3u);
}

}  // namespace
