#pragma once
// Native dialogs in a window: the desktop's own message boxes (SDL_ShowMessageBox) and its browser
// (SDL_OpenURL). A message box blocks the thread that shows it until the player answers, so both run on
// one worker thread of their own and the frame goes on; one dialog is on screen at a time, the next waits.
// Needs SDL's video subsystem, which the window starts.
#include <memory>

#include "platform/sdk/dialogs/NativeDialogs.h"

class SdlDialogPresenter final : public DialogPresenter {
public:
    SdlDialogPresenter();
    // Joins the worker. A dialog still open cannot be closed from here: the worker is then left to end
    // with the process, and its answer goes nowhere.
    ~SdlDialogPresenter() override;

    void Present(const DialogRequest& request, AnswerSink answer) override;
    void OpenUrl(const std::string& url) override;

private:
    struct Worker;
    std::shared_ptr<Worker> _worker;
};
