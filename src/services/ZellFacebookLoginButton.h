#pragma once
// The social login on a screen element: keeps the social client initialised and told of every app start
// and resume, logs the player in when its button is pressed, counts successful logins on the device, reports
// each to the stats server, and hides the button once the player has logged in, in this run and every later
// one. Bind the button's press to Login().
#include <string_view>

#include "platform/engine/Component.h"

class ZellFacebookLoginButton : public Copyable<ZellFacebookLoginButton> {
public:
    static constexpr std::string_view LOGINS_COUNT_KEY = "facebook_logins_count";

    void Login();
    // The first button on this object or below it, inactive ones included, is switched off.
    void Hide();

    static int successfullLoginsCount();
    static void SetSuccessfullLoginsCount(int count);

    void Awake() override { _ActivateApp(); }
    void OnApplicationPause(bool paused) override;
    void OnEnable() override { HideIfLoggedIn(); }
    void Start() override { HideIfLoggedIn(); }

private:
    static void Log(std::string_view msg);
    static void _ActivateApp();
    void HideIfLoggedIn();
};
