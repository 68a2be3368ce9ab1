/*
 * Runs the login button: a login that yields an access token raises a stored count, reports to the
 * stats service and hides the button, and HideIfLoggedIn uses that count to hide it again later.
 * It also signals app activation when the app resumes, initialising the social client first if
 * needed.
 */
#include "services/ZellFacebookLoginButton.h"

#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/social/SocialClient.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Button.h"
#include "services/NetworkStatsSender.h"

void ZellFacebookLoginButton::Log(std::string_view msg) {
    Debug::Log("### [ZellFacebookBtn]: " + std::string(msg));
}

int ZellFacebookLoginButton::successfullLoginsCount() {
    return Prefs::GetInt(LOGINS_COUNT_KEY, 0);
}

void ZellFacebookLoginButton::SetSuccessfullLoginsCount(int count) {
    Prefs::SetInt(LOGINS_COUNT_KEY, count);
}

void ZellFacebookLoginButton::_ActivateApp() {
    Log("ActivateApp");
    if (SocialClient::IsInitialized()) {
        Log("Facebook initialized. ActivateApp.");
        SocialClient::ActivateApp();
        return;
    }
    Log("Facebook not initialized - Init");
    // Activation is left to the callback, because the client is not yet initialised when Init is
    // called.
    SocialClient::Init([] {
        Log("Activate app after init");
        SocialClient::ActivateApp();
    });
}

void ZellFacebookLoginButton::OnApplicationPause(bool paused) {
    if (!paused) _ActivateApp();
}

void ZellFacebookLoginButton::HideIfLoggedIn() {
    if (successfullLoginsCount() > 0) Hide();
}

void ZellFacebookLoginButton::Hide() {
    Log("Hide");
    if (Button* button = gameObject().GetComponentInChildren<Button>(true))
        button->gameObject().SetActive(false);
}

void ZellFacebookLoginButton::Login() {
    Log("Login...");
    // The answer comes by callback, so the lambda holds a Ref rather than this and hides the
    // button only if it still exists; the count and the report need no live button. A result
    // without an access token changes nothing.
    SocialClient::LogInWithReadPermissions(
        {}, [self = Ref<ZellFacebookLoginButton>(this)](const LoginResult& result) {
            if (!result.accessToken) return;
            // The login happened whether or not this button is still there to hide.
            const int count = successfullLoginsCount() + 1;
            SetSuccessfullLoginsCount(count);
            Log("Login successfull! (" + std::to_string(count) + ")");
            if (NetworkStatsSender* stats = NetworkStatsSender::instance())
                stats->SubmitCustomStats({{"type", "fb_login"}}, true);
            if (ZellFacebookLoginButton* button = self.Get()) button->Hide();
        });
}
