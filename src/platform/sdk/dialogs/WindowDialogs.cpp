/*
 * Shows dialog requests one at a time, in the order they came. Present appends to a shared queue,
 * and ShowNext builds the front request as a modal card whose OpenDialog component holds the
 * answer sink. A button or back passes the choice to that sink and then reports the dialog closed,
 * which brings up the next. The queue has no lock, so calls must come from a single thread.
 */
#include "platform/sdk/dialogs/WindowDialogs.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/ModalDialog.h"

namespace {
constexpr Vector2 CARD{900, 760};
constexpr float BUTTON_ROW_Y = -240;
constexpr float BUTTON_HEIGHT = 130;
constexpr float BUTTON_GAP = 30;
constexpr Color BUTTON = Color::FromHex(0x2F80ED);
constexpr Color AFFIRMATIVE = Color::FromHex(0x2ECC71);
}  // namespace

struct WindowDialogs::Queue {
    std::deque<std::pair<DialogRequest, DialogPresenter::AnswerSink>> waiting;
    bool showing = false;

    void ShowNext(const std::shared_ptr<Queue>& self);
};

namespace {

// Holds the answer of the dialog on its object: given once, by a button, by back, or as a dismissal when
// the object goes with the game.
class OpenDialog : public Copyable<OpenDialog> {
public:
    DialogPresenter::AnswerSink answer;
    // Told whether the next dialog may be shown: not while the game is going away.
    std::function<void(bool showNext)> onClosed;

    void Answer(int button) {
        if (!answer) return;
        // The sink is emptied before it is called, so a second press, or the OnDestroy that
        // follows Destroy, finds nothing left to answer. A request presented from inside the sink
        // only queues, because showing stays true until onClosed runs.
        std::exchange(answer, nullptr)({button});
        Destroy(&gameObject());
        std::exchange(onClosed, nullptr)(true);
    }
    void OnDestroy() override {
        if (!answer) return;
        std::exchange(answer, nullptr)({});
        std::exchange(onClosed, nullptr)(false);
    }
};

}  // namespace

void WindowDialogs::Queue::ShowNext(const std::shared_ptr<Queue>& self) {
    if (showing || waiting.empty()) return;
    // Moved into locals first, since pop_front destroys the element.
    auto [request, answer] = std::move(waiting.front());
    waiting.pop_front();
    showing = true;

    ModalDialog ui("NativeDialog", CARD);
    auto* dialog = ui.root->AddComponent<OpenDialog>();
    dialog->answer = std::move(answer);
    // Held weakly, so an open dialog does not keep the queue alive after WindowDialogs is gone.
    dialog->onClosed = [weak = std::weak_ptr<Queue>(self)](bool showNext) {
        if (std::shared_ptr<Queue> queue = weak.lock()) {
            queue->showing = false;
            if (showNext) queue->ShowNext(queue);
        }
    };
    ui.Label(ui.card, "Title", {0, 250}, {820, 110}, request.title, 64);
    ui.Label(ui.card, "Message", {0, 60}, {820, 200}, request.message, 44);

    // At least 1, so that a request without buttons does not divide by zero below.
    const int count = std::max<int>(1, static_cast<int>(request.buttons.size()));
    // Three buttons share 900 - 60 - 2 * 30 = 780, so each is 260 wide, with centres at -290, 0
    // and 290.
    const float width = (CARD.x - 60 - BUTTON_GAP * static_cast<float>(count - 1)) / static_cast<float>(count);
    Button* last = nullptr;
    for (int i = 0; i < static_cast<int>(request.buttons.size()); ++i) {
        const float x = -CARD.x / 2 + 30 + width / 2 + static_cast<float>(i) * (width + BUTTON_GAP);
        const bool affirmative = i + 1 == count;
        last = ui.AddButton(ui.card, "Button" + std::to_string(i), {x, BUTTON_ROW_Y}, {width, BUTTON_HEIGHT},
                            affirmative ? AFFIRMATIVE : BUTTON, request.buttons[static_cast<size_t>(i)]);
        last->onClick.Bind([dialog, i] { dialog->Answer(i); });
    }
    ui.focus->firstSelected = last;
    ui.focus->onBack.Bind([dialog] { dialog->Answer(DialogAnswer::DISMISSED); });
}

WindowDialogs::WindowDialogs() : _queue(std::make_shared<Queue>()) {}

void WindowDialogs::Present(const DialogRequest& request, DialogPresenter::AnswerSink answer) {
    _queue->waiting.emplace_back(request, std::move(answer));
    _queue->ShowNext(_queue);
}
