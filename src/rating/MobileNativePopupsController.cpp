/*
 * Turns each popup request into a platform dialog: a local dialog object receives the caller's
 * texts and actions and is then shown. The message, question and custom forms follow the same
 * sequence on NativeDialog and differ in the buttons they add. The rating form uses
 * NativeRateDialog and also hands over the store page built by appLink. No state is kept between
 * calls, and buttons and callbacks are set before Show.
 */
#include "rating/MobileNativePopupsController.h"

#include "platform/device/OperatorSettings.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/dialogs/NativeDialogs.h"

// Trailing slashes are cut because STORE_PAGE_PATH begins with one: a base ending in "//" still
// gives a single slash before "store". A base made of slashes alone becomes empty and counts as
// not set.
std::string MobileNativePopupsController::appLink() {
    const OperatorSettings& settings = OperatorSettings::Current();
    std::string_view address = settings.storeWebAddress;
    while (address.ends_with('/')) address.remove_suffix(1);
    if (address.empty()) return {};
    return std::string(address) + std::string(STORE_PAGE_PATH) + settings.appIdentifier;
}

// The dialog object leaves scope on return while the actions run later, so they must not capture
// references to the caller's locals.
void MobileNativePopupsController::ShowMessage(std::string title, std::string message, std::string btText,
                                               NativeAction onAction, NativeAction onDismiss) {
    NativeDialog dialog(std::move(title), std::move(message));
    dialog.AddButton(std::move(btText), std::move(onAction));
    dialog.SetDismissCallback(std::move(onDismiss));
    dialog.Show();
}

void MobileNativePopupsController::ShowDialog(std::string title, std::string message, std::string btOne,
                                              std::string btTwo, NativeAction onActionFirst,
                                              NativeAction onActionSecond, NativeAction onDismiss) {
    NativeDialog dialog(std::move(title), std::move(message));
    // The order of adding pairs btOne with onActionFirst and btTwo with onActionSecond; Test, for
    // instance, passes "No" first.
    dialog.AddButton(std::move(btOne), std::move(onActionFirst));
    dialog.AddButton(std::move(btTwo), std::move(onActionSecond));
    dialog.SetDismissCallback(std::move(onDismiss));
    dialog.Show();
}

void MobileNativePopupsController::ShowCustom(std::string title, std::string message,
                                              const std::vector<NativePopupAction>& actions,
                                              NativeAction onDismiss) {
    NativeDialog dialog(std::move(title), std::move(message));
    // The list is const, so texts and actions are copied and the caller can reuse it; an empty
    // list adds no button.
    for (const NativePopupAction& entry : actions) dialog.AddButton(entry.buttonText, entry.action);
    dialog.SetDismissCallback(std::move(onDismiss));
    dialog.Show();
}

void MobileNativePopupsController::ShowRate(std::string title, std::string message, std::string btRate,
                                            std::string btCancell, std::string btLater, NativeAction onRate,
                                            NativeAction onCancelled, NativeAction onLater) {
    // The labels are fixed at construction, so each answer gets its action through a setter of its
    // own instead of AddButton.
    NativeRateDialog dialog(std::move(title), std::move(message), std::move(btRate), std::move(btCancell),
                            std::move(btLater));
    dialog.SetStoreAddress(appLink());
    dialog.SetRateCallback(std::move(onRate));
    dialog.SetDeclineCallback(std::move(onCancelled));
    dialog.SetLaterCallback(std::move(onLater));
    dialog.SetDismissCallback([] { Debug::Log("rate us dialog dismissed!"); });
    dialog.Show();
}

void MobileNativePopupsController::Test(int count) {
    // Each returned action owns its text, because it runs after Test has returned.
    auto logs = [](std::string line) { return [line = std::move(line)] { Debug::Log(line); }; };
    switch (count) {
        case 1:
            ShowMessage("Test message", "A message with one button.", "OK", logs("Test: OK pressed"),
                        logs("Test: message dismissed"));
            return;
        case 2:
            ShowDialog("Test question", "A question with two buttons.", "No", "Yes", logs("Test: No pressed"),
                       logs("Test: Yes pressed"), logs("Test: question dismissed"));
            return;
        case 3:
            ShowCustom("Test custom", "A dialog with three buttons.",
                       {{"One", logs("Test: One pressed")},
                        {"Two", logs("Test: Two pressed")},
                        {"Three", logs("Test: Three pressed")}},
                       logs("Test: custom dismissed"));
            return;
        case 4:
            ShowRate("Test rate", "The rate dialog.", "Rate", "No", "Later", logs("Test: Rate pressed"),
                     logs("Test: No pressed"), logs("Test: Later pressed"));
            return;
        default:
            Debug::LogWarning("Test dialog " + std::to_string(count) + " does not exist; 1 to 4 do");
    }
}
