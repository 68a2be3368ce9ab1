#pragma once
// The consent plugin's own dialog: two choices, personalised ads and analytics, both off until the user
// turns them on, and a confirm button that hands the choices over and closes the dialog.
#include <functional>

#include "platform/engine/Component.h"
#include "platform/sdk/consent/ConsentPlugin.h"

class Button;

class ConsentDialog : public Copyable<ConsentDialog> {
public:
    // Opens the dialog over everything else in the current scene.
    static ConsentDialog* Open(std::function<void(ConsentAnswers)> onConfirm);

    Button* adsChoice = nullptr;
    Button* analyticsChoice = nullptr;
    Button* confirmButton = nullptr;

    const ConsentAnswers& Choices() const { return _choices; }

private:
    void Toggle(bool ConsentAnswers::*choice, Button& button);
    void Confirm();
    static void ShowChoice(Button& button, bool on);

    ConsentAnswers _choices;
    std::function<void(ConsentAnswers)> _onConfirm;
};
