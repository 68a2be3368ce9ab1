#pragma once
// Dialogs drawn in the game's own window, over everything else, so that a click on the game can never hide
// them behind it: the title, the message and the buttons in a row in the request's order. The last button
// (the platform's affirmative place: rate, yes) has the focus, so Return or the pad's confirm presses it;
// Esc or back dismisses. One dialog is on screen at a time; the next waits for it to be answered.
#include <deque>
#include <memory>
#include <utility>

#include "platform/sdk/dialogs/NativeDialogs.h"

class WindowDialogs {
public:
    WindowDialogs();
    // Shows the request now, or after those before it are answered; `answer` is called once, on the main
    // thread, also when the dialog goes with the game unanswered (dismissed).
    void Present(const DialogRequest& request, DialogPresenter::AnswerSink answer);

private:
    struct Queue;
    std::shared_ptr<Queue> _queue;
};
