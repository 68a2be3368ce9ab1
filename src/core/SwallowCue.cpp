/*
 * Watches the game's absorbed count and plays a short cue at the hole when it rises. Update
 * launches the next cue in turn and ages the running ones, Launch places a cue, and Pose draws it
 * from its share of SECONDS alone. A negative age marks an idle cue.
 */
#include "core/SwallowCue.h"

#include <cmath>

#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

void SwallowCue::Update() {
    const GameController* game = GameController::instance.Get();
    if (game != nullptr) {
        const int absorbed = game->currentItemsAbsorbed;
        // The count starts again at each stage; only a rise is a swallowed item.
        if (absorbed > _absorbed) {
            Launch(cues[static_cast<size_t>(_next)]);
            // With four cues, the fifth rise takes the first one again and restarts it even if it
            // is still running.
            _next = (_next + 1) % CUES;
        }
        _absorbed = absorbed;
    }
    for (Cue& cue : cues) {
        if (cue.age < 0) continue;
        cue.age += Time::DeltaTime();
        if (cue.age >= SECONDS) {
            cue.age = -1;
            if (GameObject* root = cue.root.Get()) root->SetActive(false);
            continue;
        }
        Pose(cue, cue.age / SECONDS);
    }
}

void SwallowCue::Launch(Cue& cue) {
    const Camera* camera = Camera::main();
    GameObject* root = cue.root.Get();
    if (camera == nullptr || root == nullptr || Screen::Width() <= 0 || Screen::Height() <= 0) return;
    // Screen points count from the bottom left, as anchors do.
    const Vector3 at = camera->WorldToScreenPoint(HoleBehabiour::Transform().Position());
    // Shares of the screen: a hole at (540, 480) on 1080 by 1920 gives (0.5, 0.25). Set only at
    // launch, so the cue does not follow the hole.
    const Vector2 anchor{at.x / static_cast<float>(Screen::Width()),
                         at.y / static_cast<float>(Screen::Height())};
    if (auto* rect = root->GetComponent<RectTransform>()) {
        rect->SetAnchorMin(anchor);
        rect->SetAnchorMax(anchor);
    }
    cue.age = 0;
    root->SetActive(true);
    Pose(cue, 0);
}

void SwallowCue::Pose(Cue& cue, float t) {
    // At t = 0.5 this is 0.75: the label has climbed 112.5 units and the sparks are 67.5 out.
    const float out = 1 - (1 - t) * (1 - t);  // fast, then slowing
    if (RectTransform* label = cue.label.Get()) label->SetAnchoredPosition({0, RISE * out});
    for (int i = 0; i < SPARKS; ++i) {
        const float angle = 2 * Mathf::PI * (static_cast<float>(i) + 0.25f) / SPARKS;
        if (RectTransform* spark = cue.sparks[static_cast<size_t>(i)].Get())
            spark->SetAnchoredPosition(Vector2{std::cos(angle), std::sin(angle)} * (SPREAD * out));
    }
    for (size_t i = 0; i < cue.graphics.size(); ++i) {
        if (Graphic* g = cue.graphics[i].Get()) {
            // Starts from the colour as built; fading the current one would multiply the fades
            // from frame to frame.
            Color c = cue.colors[i];
            // The label holds a moment before it fades; the sparks fade all the way.
            c.a *= i == 0 ? 1 - t * t * t : 1 - t;
            g->SetColor(c);
        }
    }
}
