#pragma once
// The chosen skin on the hole's rim: a ring in the skin's main colour laid over the game's own rim, and the
// pattern's arcs in its accent colour over that. The default skin shows the game's rim as it is.
#include <memory>

#include "platform/engine/Component.h"
#include "progress/ProgressContent.h"

class Material;
class Mesh;
class Transform;

class HoleSkinView : public Copyable<HoleSkinView> {
public:
    static constexpr int SEGMENTS = 48;

    // Adds the view and its two rings as children of the hole.
    static HoleSkinView* Create(Transform& hole);

    // Null or the default skin: the game's own rim alone.
    void Apply(const HoleSkin* skin);

private:
    Ref<GameObject> _main, _accent;
    std::shared_ptr<Material> _mainMaterial, _accentMaterial;
    std::shared_ptr<Mesh> _accentMesh;
};

// Whether a pattern paints segment k of the SEGMENTS around the rim in the accent colour.
bool AccentSegment(SkinPattern pattern, int k);
