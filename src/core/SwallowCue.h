#pragma once
// The reward of a swallowed item: a "+1" that rises from the hole and fades, and a burst of sparks around it.
// It watches the count of absorbed items, so the game's flow knows nothing of it; a few cues are built once
// and reused in turn, so nothing is made during play.
#include <array>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class GameObject;
class Graphic;
class RectTransform;

class SwallowCue : public Copyable<SwallowCue> {
public:
    static constexpr int CUES = 4;    // at most this many on the screen at once
    static constexpr int SPARKS = 6;  // per cue
    static constexpr float SECONDS = 0.7f;
    static constexpr float RISE = 150.0f;   // canvas units the "+1" climbs
    static constexpr float SPREAD = 90.0f;  // how far the sparks fly

    struct Cue {
        Ref<GameObject> root;  // anchored at the hole's point on the screen
        Ref<RectTransform> label;
        std::array<Ref<RectTransform>, SPARKS> sparks;
        std::array<Ref<Graphic>, SPARKS + 1> graphics;  // the label's, then the sparks'
        std::array<Color, SPARKS + 1> colors;           // as built
        float age = -1;                                 // seconds since it started; below 0 idle
    };
    std::array<Cue, CUES> cues;

    void Update() override;

private:
    void Launch(Cue& cue);
    static void Pose(Cue& cue, float t);

    int _absorbed = 0;
    int _next = 0;
};
