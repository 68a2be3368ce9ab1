/*
 * Shows dialogs through a replaceable presenter and brings the answers back to the game's
 * callbacks. NativeDialog and NativeRateDialog hand a request to NativeDialogSystem::Show, which
 * files the callback under an id and calls the presenter; the answer then waits in a locked queue
 * until Run matches it to its callback. So no callback runs inside Show, even when the presenter
 * answers at once, as the scripted one does. The busy indicator stands apart: one object, built
 * when first shown, then switched on and off.
 */
#include "platform/sdk/dialogs/NativeDialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

std::string Describe(const DialogRequest& request) {
    std::string line = "Dialog \"" + request.title + "\": \"" + request.message + "\" buttons:";
    for (const std::string& caption : request.buttons) line += " [" + caption + "]";
    return line;
}

bool SameCaption(std::string_view a, std::string_view b) {
    // tolower is undefined for negative values other than EOF, which a byte above 127 would be
    // where char is signed; hence the casts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

NativeDialogSystem& Dialogs() {
    return Engine::Current().System<NativeDialogSystem>();
}

void CallIfSet(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

ScriptedDialogPresenter::ScriptedDialogPresenter(std::vector<std::string> answers)
    : _answers(answers.begin(), answers.end()) {}

// Each dialog uses up one scripted answer, even one that fits no button. With buttons Later, No
// and Rate, the answer "rate" sends index 2.
void ScriptedDialogPresenter::Present(const DialogRequest& request, AnswerSink answer) {
    Debug::Log(Describe(request));
    if (_answers.empty()) {
        Debug::Log("Dialog dismissed: no scripted answer left");
        answer({});
        return;
    }
    std::string next = std::move(_answers.front());
    _answers.pop_front();
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        if (SameCaption(request.buttons[i], next)) {
            Debug::Log("Dialog answered: " + request.buttons[i]);
            answer({static_cast<int>(i)});
            return;
        }
    }
    if (!SameCaption(next, DISMISS))
        Debug::LogWarning("Dialog has no button \"" + next + "\"; dismissed instead");
    else
        Debug::Log("Dialog dismissed");
    answer({});
}

void ScriptedDialogPresenter::OpenUrl(const std::string& url) {
    Debug::Log("Opening " + url);
}

NativeDialogSystem::NativeDialogSystem() : _presenter(std::make_unique<ScriptedDialogPresenter>()) {}

NativeDialogSystem::~NativeDialogSystem() = default;

void NativeDialogSystem::SetPresenter(std::unique_ptr<DialogPresenter> presenter) {
    // Null brings the scripted presenter back, so Show can call _presenter without a check.
    _presenter = presenter ? std::move(presenter) : std::make_unique<ScriptedDialogPresenter>();
}

void NativeDialogSystem::Show(const DialogRequest& request, std::function<void(DialogAnswer)> onAnswer) {
    const std::uint64_t id = _nextId++;
    _waiting.push_back({id, std::move(onAnswer)});
    // The sink holds the queue weakly and knows the dialog only by id: an answer that comes after
    // the queue is gone is dropped. The lock lets it come from another thread.
    std::weak_ptr<Answers> answers = _answers;
    _presenter->Present(request, [answers, id](DialogAnswer answer) {
        if (auto queue = answers.lock()) {
            std::lock_guard lock(queue->mutex);
            queue->arrived.emplace_back(id, answer);
        }
    });
}

void NativeDialogSystem::Run() {
    // A second answer to a finished dialog may stay queued here; a later Run takes it out and
    // skips it, as its id is no longer waiting.
    if (_waiting.empty()) return;
    {
        std::lock_guard lock(_answers->mutex);
        // Swapping under the lock lets the callbacks run without it. One of them may show a new
        // dialog that is answered at once, and queueing that answer locks the same mutex; it is
        // delivered by the next Run.
        _delivering.swap(_answers->arrived);
    }
    for (const auto& arrived : _delivering) {
        // A plain variable, not a structured binding: clang 14 cannot capture those in a lambda.
        const auto id = arrived.first;
        const auto answer = arrived.second;
        auto it = std::find_if(_waiting.begin(), _waiting.end(), [id](const Waiting& w) { return w.id == id; });
        if (it == _waiting.end()) continue;
        // Moved out and erased before the call, because a callback that shows another dialog grows
        // _waiting and may invalidate `it`.
        auto onAnswer = std::move(it->onAnswer);
        _waiting.erase(it);
        if (onAnswer) onAnswer(answer);
    }
    _delivering.clear();
}

NativeDialog::NativeDialog(std::string title, std::string message)
    : _request{std::move(title), std::move(message), {}} {}

void NativeDialog::AddButton(std::string caption, std::function<void()> onPress) {
    if (_request.buttons.size() >= MAX_BUTTONS) {
        Debug::LogWarning("Native dialog: at most " + std::to_string(MAX_BUTTONS) + " buttons; \"" + caption +
                          "\" dropped");
        return;
    }
    // Captions are compared exactly here, while scripted answers ignore case: with "OK" and "ok"
    // both added, a script reaches only the first.
    if (std::find(_request.buttons.begin(), _request.buttons.end(), caption) != _request.buttons.end()) {
        Debug::LogWarning("Native dialog: the caption \"" + caption + "\" is there already; dropped");
        return;
    }
    // Both lists grow together, so a button's index is also its action's index; Show relies on
    // this.
    _request.buttons.push_back(std::move(caption));
    _actions.push_back(std::move(onPress));
}

void NativeDialog::Show() {
    // The actions are copied into the callback, so the NativeDialog may be gone by the time the
    // answer comes. With two buttons, 1 runs the second action, while -1 or 2 counts as a
    // dismissal.
    Dialogs().Show(_request, [actions = _actions, onDismiss = _onDismiss](DialogAnswer answer) {
        if (answer.button >= 0 && answer.button < static_cast<int>(actions.size()))
            CallIfSet(actions[answer.button]);
        else
            CallIfSet(onDismiss);
    });
}

NativeRateDialog::NativeRateDialog(std::string title, std::string message, std::string rateCaption,
                                   std::string declineCaption, std::string laterCaption)
    : _request{std::move(title),
               std::move(message),
               {std::move(laterCaption), std::move(declineCaption), std::move(rateCaption)}} {}

void NativeRateDialog::Show() {
    // These values are positions in the button list the constructor builds, which runs later,
    // decline, rate, the reverse of its caption parameters. Reordering one means reordering the
    // other.
    enum { LATER, DECLINE, RATE };
    Dialogs().Show(_request, [address = _storeAddress, onRate = _onRate, onDecline = _onDecline,
                              onLater = _onLater, onDismiss = _onDismiss](DialogAnswer answer) {
        switch (answer.button) {
            case RATE:
                // onRate is called after this whether or not there was an address to open.
                if (!address.empty())
                    Dialogs().Presenter().OpenUrl(address);
                else
                    Debug::LogWarning("Rate dialog: no store address to open");
                CallIfSet(onRate);
                return;
            case DECLINE:
                CallIfSet(onDecline);
                return;
            case LATER:
                CallIfSet(onLater);
                return;
            default:
                CallIfSet(onDismiss);
        }
    });
}

namespace {

// Turns the spinner at a steady pace, whatever the game's time scale.
class BusySpinner : public Copyable<BusySpinner> {
public:
    static constexpr float DEGREES_PER_SECOND = 360.0f;

    void Update() override {
        // fmod keeps the angle between -360 and 0, so it loses no precision however long the
        // spinner runs: from -357, a step of 6 degrees gives -363, which becomes -3.
        _angle = std::fmod(_angle - DEGREES_PER_SECOND * Time::UnscaledDeltaTime(), 360.0f);
        gameObject().transform().SetLocalEulerAngles({0, 0, _angle});
    }

private:
    float _angle = 0;
};

RectTransform* Stretched(GameObject& object) {
    auto* rect = object.AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    return rect;
}

GameObject* BuildBusyIndicator() {
    GameObject* root = GameObject::Create(std::string(NativeBusyIndicator::OBJECT_NAME));
    // The indicator outlives a scene change, so it can stay up while the next scene loads.
    root->DontDestroyOnLoad();
    root->AddComponent<Canvas>()->SetSortingOrder(NativeBusyIndicator::SORTING_ORDER);
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    scaler->SetMatchWidthOrHeight(0.5f);

    // The veil also takes the presses meant for the game underneath.
    GameObject* veil = GameObject::Create("Veil", &root->transform());
    Stretched(*veil);
    veil->AddComponent<Image>()->SetColor({0, 0, 0, 0.45f});

    GameObject* ring = GameObject::Create("Spinner", &root->transform());
    ring->AddComponent<RectTransform>()->SetSizeDelta({140, 140});
    auto* arc = ring->AddComponent<Image>();
    arc->SetColor({1, 1, 1, 0.9f});
    arc->SetFillMethod(FillMethod::Radial360);
    // A full ring would look the same at every angle; the missing quarter makes the turning
    // visible.
    arc->SetFillAmount(0.75f);
    arc->SetRaycastTarget(false);
    ring->AddComponent<BusySpinner>();
    return root;
}

}  // namespace

namespace {
Ref<GameObject> g_busyIndicator;
}

void NativeBusyIndicator::Show() {
    // Hiding only deactivates the object, so later calls reuse it, and repeated calls to Show do
    // not stack: a single Hide ends them all.
    if (!g_busyIndicator) g_busyIndicator = BuildBusyIndicator();
    g_busyIndicator->SetActive(true);
}

void NativeBusyIndicator::Hide() {
    if (g_busyIndicator) g_busyIndicator->SetActive(false);
}

bool NativeBusyIndicator::IsShown() {
    return g_busyIndicator && g_busyIndicator->ActiveSelf();
}
