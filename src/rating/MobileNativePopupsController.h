#pragma once
// The game's one entry point for the platform's own dialogs: each request becomes a dialog of the
// native-dialog package whose buttons and dismissal call the caller's actions. Every operation returns at
// once; the chosen action runs later, on the main thread. An empty action is skipped.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/SingletonMono.h"

using NativeAction = std::function<void()>;

// One button of a custom dialog.
struct NativePopupAction {
    std::string buttonText;
    NativeAction action;
};

class MobileNativePopupsController : public SingletonMono<MobileNativePopupsController> {
public:
    static constexpr std::string_view STORE_PAGE_PATH = "/store/apps/details?id=";

    // The app's page in the store: the store's web address, the page path and the app's identifier; empty
    // when no store address is set.
    static std::string appLink();

    void ShowMessage(std::string title, std::string message, std::string btText, NativeAction onAction,
                     NativeAction onDismiss);
    void ShowDialog(std::string title, std::string message, std::string btOne, std::string btTwo,
                    NativeAction onActionFirst, NativeAction onActionSecond, NativeAction onDismiss);
    // One button per action in order; the package shows the first three.
    void ShowCustom(std::string title, std::string message, const std::vector<NativePopupAction>& actions,
                    NativeAction onDismiss);
    // Rating opens the store page, then calls onRate; dismissal calls nothing and is logged.
    void ShowRate(std::string title, std::string message, std::string btRate, std::string btCancell,
                  std::string btLater, NativeAction onRate, NativeAction onCancelled, NativeAction onLater);
    // A developer check: 1 message, 2 question, 3 custom with three buttons, 4 rate; the buttons only log.
    void Test(int count);
};
