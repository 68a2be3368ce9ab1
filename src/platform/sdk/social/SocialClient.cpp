/*
 * Keeps the client's state in one engine system and completes its requests through callbacks. Init
 * only queues its callback; the next Run marks the client initialised and calls what was queued. A
 * login opens a modal dialog, and continue, cancel, back or a newer login ends it through Finish,
 * which clears the login's state and reports the result. The access token is made here from random
 * digits, with no request to a server.
 */
#include "platform/sdk/social/SocialClient.h"

#include <random>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/ModalDialog.h"

namespace {

constexpr Color SOCIAL_BLUE = Color::FromHex(0x1877F2);
constexpr Color CANCEL_GREY = Color::FromHex(0x9AA3B5);

// 32 random bytes as hex text: the token only has to be unguessable.
std::string NewTokenString() {
    std::random_device device;
    std::string token;
    constexpr char HEX[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        const unsigned int word = device();
        // Takes the low 16 bits of each word, lowest nibble first, so 0x12AB gives "ba21"; 16
        // words make 64 characters.
        for (int nibble = 0; nibble < 4; ++nibble) token += HEX[(word >> (nibble * 4)) & 0xF];
    }
    return token;
}

// The permissions' own names are the network's identifiers, shown as they are.
std::string PermissionsText(const std::vector<std::string>& permissions) {
    if (permissions.empty()) return Localization::Word("login.public_profile");
    std::string text;
    // The separator goes before each name but the first: "a" and "b" give "a, b".
    for (const std::string& p : permissions) text += (text.empty() ? "" : ", ") + p;
    return text;
}

}  // namespace

bool SocialClient::IsInitialized() {
    return Current()._initialized;
}

void SocialClient::Init(std::function<void()> onInitComplete) {
    Debug::Log("SocialClient: initialising");
    Current()._initCompletions.push_back(std::move(onInitComplete));
}

void SocialClient::Run() {
    if (_initCompletions.empty()) return;
    _initialized = true;
    // The list is moved out before the calls, so a callback that calls Init again adds to the
    // emptied member, not to the list being walked, and is served by the next Run.
    auto completions = std::move(_initCompletions);
    _initCompletions.clear();
    for (auto& done : completions)
        if (done) done();
}

void SocialClient::ActivateApp() {
    if (!IsInitialized()) {
        Debug::LogError("SocialClient: ActivateApp before Init is ignored");
        return;
    }
    Debug::Log("SocialClient: app activation reported");
}

void SocialClient::LogInWithReadPermissions(std::vector<std::string> permissions, LoginCallback callback) {
    SocialClient& client = Current();
    if (!client._initialized) {
        Debug::LogError("SocialClient: log in before Init fails");
        // This failure is reported inside the call itself, before it returns, and no dialog opens.
        if (callback) callback(LoginResult{{}, false, "the client is not initialised"});
        return;
    }
    // The earlier login must be finished before the new callback, permissions and dialog are
    // stored, because Finish clears the members they go into.
    if (client._login) client.Finish(LoginResult{{}, true, {}});
    client._login = std::move(callback);
    client._loginPermissions = std::move(permissions);

    ModalDialog ui("SocialLoginDialog", {860, 760});
    client._dialog = ui.root;
    ui.Label(ui.card, "Title", {0, 250}, {780, 110}, Localization::Word("login.title"), 56);
    ui.Label(ui.card, "Permissions", {0, 120}, {780, 80},
             Localization::Format("login.receives", {PermissionsText(client._loginPermissions)}), 38);
    client._continue = ui.AddButton(ui.card, "ContinueButton", {0, -90}, {560, 140}, SOCIAL_BLUE,
                                    Localization::Word("login.continue"), 52);
    client._cancel = ui.AddButton(ui.card, "CancelButton", {0, -260}, {560, 120}, CANCEL_GREY,
                                  Localization::Word("login.cancel"), 44);
    client._continue->onClick.Bind([&client] {
        client.Finish(LoginResult{AccessToken{NewTokenString(), client._loginPermissions}, false, {}});
    });
    client._cancel->onClick.Bind([&client] { client.Finish(LoginResult{{}, true, {}}); });
    ui.focus->firstSelected = client._continue;
    ui.focus->onBack.Bind([&client] { client.Finish(LoginResult{{}, true, {}}); });
    Debug::Log("SocialClient: asking the player to log in");
}

// Ends the open login, whatever the outcome. The dialog, the button pointers and the stored
// callback are all cleared before the callback runs, so the callback may start another login
// without finding the old one open or having its new state wiped afterwards.
void SocialClient::Finish(LoginResult result) {
    if (GameObject* dialog = _dialog.Get()) Destroy(dialog);
    _dialog = nullptr;
    _continue = _cancel = nullptr;
    LoginCallback callback = std::move(_login);
    // A moved-from std::function is not guaranteed to be empty, and LogInWithReadPermissions tests
    // _login to see whether a login is open.
    _login = nullptr;
    Debug::Log(result.accessToken
                   ? "SocialClient: logged in"
                   : (result.cancelled ? "SocialClient: login cancelled" : "SocialClient: login failed"));
    if (callback) callback(result);
}

Button* SocialClient::ContinueButton() {
    // The button is a raw pointer, so it is handed out only while _dialog still refers to the
    // dialog that holds it.
    return Current()._dialog ? Current()._continue : nullptr;
}

Button* SocialClient::CancelButton() {
    return Current()._dialog ? Current()._cancel : nullptr;
}
