#pragma once
// The social network's client library: initialise, report app activations, log in with read permissions.
//
//   if (!SocialClient::IsInitialized()) SocialClient::Init([] { SocialClient::ActivateApp(); });
//   SocialClient::LogInWithReadPermissions({}, [](const LoginResult& r) { if (r.accessToken) ... });
//
// Everything completes on the main thread: Init after the routines of the frame, a login when the player
// answers the client's own login dialog. The state belongs to the current engine.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

class Button;

struct AccessToken {
    std::string tokenString;  // a secret: never logged
    std::vector<std::string> permissions;
};

struct LoginResult {
    std::optional<AccessToken> accessToken;  // present only when the login succeeded
    bool cancelled = false;
    std::string error;  // why it failed, when it did not succeed and was not cancelled
};

using LoginCallback = std::function<void(const LoginResult&)>;

class SocialClient final : public EngineSystem {
public:
    static bool IsInitialized();
    // onInitComplete runs on the main thread after this frame's routines, once the client is initialised.
    static void Init(std::function<void()> onInitComplete);
    // Reports an app start or resume. Ignored, with an error, before the client is initialised.
    static void ActivateApp();
    // Asks the player in the login dialog. A login asked for while another is open cancels the earlier one.
    static void LogInWithReadPermissions(std::vector<std::string> permissions, LoginCallback callback);

    // The open login dialog's buttons, for tests and bots; null when none is open.
    static Button* ContinueButton();
    static Button* CancelButton();

    FrameSlot Slot() const override { return {FramePhase::LateUpdate, 2}; }
    void Run() override;

private:
    static SocialClient& Current() { return Engine::Current().System<SocialClient>(); }
    void Finish(LoginResult result);

    bool _initialized = false;
    std::vector<std::function<void()>> _initCompletions;
    LoginCallback _login;
    std::vector<std::string> _loginPermissions;
    Ref<GameObject> _dialog;
    Button* _continue = nullptr;
    Button* _cancel = nullptr;
};
