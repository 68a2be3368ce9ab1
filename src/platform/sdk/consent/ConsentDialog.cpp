/*
 * Builds the consent dialog and keeps the user's choices until they are confirmed. Each choice
 * button is tied to one field of ConsentAnswers through a member pointer, so a single Toggle
 * serves both rows. Confirm then closes the dialog and passes the answers to the callback given to
 * Open, which runs at most once.
 */
#include "platform/sdk/consent/ConsentDialog.h"

#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/Text.h"

namespace {

constexpr Color OFF = Color::FromHex(0x9AA3B5);
constexpr Color ON = Color::FromHex(0x2ECC71);
constexpr Color CONFIRM = Color::FromHex(0x2F80ED);

}  // namespace

ConsentDialog* ConsentDialog::Open(std::function<void(ConsentAnswers)> onConfirm) {
    ModalDialog ui("ConsentDialog", {900, 1100});
    auto* dialog = ui.root->AddComponent<ConsentDialog>();
    dialog->_onConfirm = std::move(onConfirm);

    ui.Label(ui.card, "Title", {0, 430}, {800, 120}, Localization::Word("consent.title"), 72);
    ui.Label(ui.card, "Line1", {0, 300}, {800, 70}, Localization::Word("consent.purpose"), 40);
    ui.Label(ui.card, "Line2", {0, 230}, {800, 70}, Localization::Word("consent.either_way"), 40);

    // Builds one labelled row. The member pointer says which answer its button flips, so another
    // choice needs only another call and a field to hold the button.
    auto row = [&](const char* name, float y, std::string_view text, bool ConsentAnswers::*choice) {
        ui.Label(ui.card, std::string(name) + "Label", {-140, y}, {520, 120}, text, 48);
        Button* button = ui.AddButton(ui.card, std::string(name) + "Choice", {280, y}, {220, 120}, OFF,
                                      Localization::Word("consent.off"));
        // Captures by value, because the click handler outlives this function's locals, ui among
        // them.
        button->onClick.Bind([dialog, choice, button] { dialog->Toggle(choice, *button); });
        return button;
    };
    dialog->adsChoice = row("Ads", 60, Localization::Word("consent.ads"), &ConsentAnswers::ads);
    dialog->analyticsChoice =
        row("Analytics", -110, Localization::Word("consent.analytics"), &ConsentAnswers::analytics);

    dialog->confirmButton = ui.AddButton(ui.card, "ConfirmButton", {0, -380}, {560, 150}, CONFIRM,
                                         Localization::Word("consent.confirm"), 56);
    dialog->confirmButton->onClick.Bind(*dialog, &ConsentDialog::Confirm);
    // Focus starts on the confirm button, so confirming at once hands over the choices untouched.
    ui.focus->firstSelected = dialog->confirmButton;
    Debug::Log("ConsentPlugin: asking for consent");
    return dialog;
}

void ConsentDialog::Toggle(bool ConsentAnswers::*choice, Button& button) {
    // The answer changes first and the button is then drawn from it, so the two cannot drift
    // apart.
    _choices.*choice = !(_choices.*choice);
    ShowChoice(button, _choices.*choice);
}

void ConsentDialog::ShowChoice(Button& button, bool on) {
    // The button's object must carry an Image; the result is used without a check.
    button.gameObject().GetComponent<Image>()->SetColor(on ? ON : OFF);
    ModalDialog::Caption(button)->SetText(Localization::Word(on ? "consent.on" : "consent.off"));
}

void ConsentDialog::Confirm() {
    // Once: a second tap in the frame before the dialog goes must not answer twice.
    if (!_onConfirm) return;
    auto onConfirm = std::move(_onConfirm);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly for the
    // check above to work on a second tap.
    _onConfirm = nullptr;
    Destroy(&gameObject());
    // Runs from the local copy, after the dialog has been marked for removal. The choices are
    // still read from the dialog here, so it must last until this call is made.
    onConfirm(_choices);
}
