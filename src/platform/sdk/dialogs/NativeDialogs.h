#pragma once
// The native-dialog package: alert dialogs drawn by the platform itself, not game screens.
//
//   NativeDialog dialog("Quit?", "Your progress is saved.");
//   dialog.AddButton("Stay", [] { ... });
//   dialog.AddButton("Quit", [] { ... });
//   dialog.SetDismissCallback([] { ... });
//   dialog.Show();   // returns at once; one callback follows on the main thread when the player answers
//
// How a dialog is put in front of the player is the presenter's business: in a window, drawn over the game
// in the game's own window (WindowDialogs, sdl/); headless, answers scripted in advance. With no presenter installed,
// every dialog is logged and dismissed.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"

// What the platform is asked to show: captions in the order the platform lays them out.
struct DialogRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

// The index of the pressed caption in DialogRequest::buttons, or DISMISSED.
struct DialogAnswer {
    static constexpr int DISMISSED = -1;
    int button = DISMISSED;
};

class DialogPresenter {
public:
    using AnswerSink = std::function<void(DialogAnswer)>;

    virtual ~DialogPresenter() = default;
    // Shows the dialog and returns at once; `answer` is called exactly once, from any thread.
    virtual void Present(const DialogRequest& request, AnswerSink answer) = 0;
    // Opens an address in the browser.
    virtual void OpenUrl(const std::string& url) = 0;
};

// Headless: each dialog is logged with its title, message and buttons, then answered by the next scripted
// answer (a caption, or "dismiss"); once the script is used up, dialogs are dismissed. Addresses are logged.
class ScriptedDialogPresenter final : public DialogPresenter {
public:
    static constexpr std::string_view DISMISS = "dismiss";

    explicit ScriptedDialogPresenter(std::vector<std::string> answers = {});
    void Present(const DialogRequest& request, AnswerSink answer) override;
    void OpenUrl(const std::string& url) override;

private:
    std::deque<std::string> _answers;
};

// The package's part in the frame loop: answers reach their dialogs in the platform-events step, so the
// callbacks run on the main thread whichever thread the presenter answered on.
class NativeDialogSystem final : public EngineSystem {
public:
    NativeDialogSystem();
    ~NativeDialogSystem() override;

    void SetPresenter(std::unique_ptr<DialogPresenter> presenter);
    DialogPresenter& Presenter() { return *_presenter; }

    // Presents the request; `onAnswer` runs on the main thread in a later frame.
    void Show(const DialogRequest& request, std::function<void(DialogAnswer)> onAnswer);
    // Dialogs shown and not answered yet.
    int Pending() const { return static_cast<int>(_waiting.size()); }

    FrameSlot Slot() const override { return {FramePhase::PlatformEvents, 1}; }
    void Run() override;

private:
    struct Waiting {
        std::uint64_t id;
        std::function<void(DialogAnswer)> onAnswer;
    };
    struct Answers {
        std::mutex mutex;
        std::vector<std::pair<std::uint64_t, DialogAnswer>> arrived;
    };

    std::unique_ptr<DialogPresenter> _presenter;
    // Shared with the presenter's threads, so a late answer after the system is gone lands nowhere harmful.
    std::shared_ptr<Answers> _answers = std::make_shared<Answers>();
    std::vector<Waiting> _waiting;
    std::vector<std::pair<std::uint64_t, DialogAnswer>> _delivering;
    std::uint64_t _nextId = 1;
};

// A message, question or custom dialog: up to three buttons, one per distinct caption.
class NativeDialog {
public:
    static constexpr int MAX_BUTTONS = 3;

    NativeDialog(std::string title, std::string message);
    // A fourth button, or a caption already added, is dropped with a warning.
    void AddButton(std::string caption, std::function<void()> onPress);
    void SetDismissCallback(std::function<void()> onDismiss) { _onDismiss = std::move(onDismiss); }
    void Show();

    const DialogRequest& Request() const { return _request; }

private:
    DialogRequest _request;
    std::vector<std::function<void()>> _actions;
    std::function<void()> _onDismiss;
};

// The rate dialog: rate, decline and later; rating opens the store page first.
class NativeRateDialog {
public:
    NativeRateDialog(std::string title, std::string message, std::string rateCaption,
                     std::string declineCaption, std::string laterCaption);
    void SetStoreAddress(std::string address) { _storeAddress = std::move(address); }
    void SetRateCallback(std::function<void()> onRate) { _onRate = std::move(onRate); }
    void SetDeclineCallback(std::function<void()> onDecline) { _onDecline = std::move(onDecline); }
    void SetLaterCallback(std::function<void()> onLater) { _onLater = std::move(onLater); }
    void SetDismissCallback(std::function<void()> onDismiss) { _onDismiss = std::move(onDismiss); }
    void Show();

    // The captions as the platform receives them: later, decline, rate.
    const DialogRequest& Request() const { return _request; }

private:
    DialogRequest _request;
    std::string _storeAddress;
    std::function<void()> _onRate;
    std::function<void()> _onDecline;
    std::function<void()> _onLater;
    std::function<void()> _onDismiss;
};

// A spinner over everything else on screen, for work the player has to wait for.
class NativeBusyIndicator {
public:
    static constexpr std::string_view OBJECT_NAME = "NativeBusyIndicator";
    static constexpr int SORTING_ORDER = 32000;

    static void Show();
    static void Hide();
    static bool IsShown();
};
