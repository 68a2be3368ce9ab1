#pragma once
// Native dialogs in a window: drawn in the game's own window (WindowDialogs), where the desktop's message
// boxes could be raised under the game and lost there, and never answered Return or Esc; addresses open in
// the desktop's browser (SDL_OpenURL), on a worker thread of its own so that the frame goes on. Needs SDL's
// video subsystem, which the window starts.
#include <memory>

#include "platform/sdk/dialogs/NativeDialogs.h"
#include "platform/sdk/dialogs/WindowDialogs.h"

class SdlDialogPresenter final : public DialogPresenter {
public:
    SdlDialogPresenter();
    // Joins the worker; a browser still starting is left to end with the process.
    ~SdlDialogPresenter() override;

    void Present(const DialogRequest& request, AnswerSink answer) override;
    void OpenUrl(const std::string& url) override;

private:
    struct Worker;
    std::shared_ptr<Worker> _worker;
    WindowDialogs _dialogs;
};
