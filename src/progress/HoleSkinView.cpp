/*
 * Draws a skin as two thin rings parented to the hole, one in the main colour and one above it
 * that keeps only the segments its pattern paints. Create builds both rings hidden, and Apply then
 * colours them and cuts the upper mesh to the pattern. Both meshes come from the same rim with the
 * same segment count, which is what lets triangle indices of a full rim be used in the cut one.
 */
#include "progress/HoleSkinView.h"

#include <vector>

#include "core/HoleMeshes.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace {

// The rim's triangles come segment by segment: two bands of two triangles each.
constexpr int INDICES_PER_SEGMENT = 12;

// Slightly higher than the game's rim, so the skin covers it rather than flickering with it.
constexpr float MAIN_LIFT = 1.15f;
// Must stay above MAIN_LIFT, or the pattern would sink into the main ring.
constexpr float ACCENT_LIFT = 1.3f;

GameObject* Ring(Transform& parent, const char* name, std::shared_ptr<Mesh> mesh,
                 std::shared_ptr<Material> material, float lift) {
    GameObject* ring = GameObject::Create(name, &parent);
    // The lift both raises the ring and stretches its height: the main ring sits at 0.00115 and
    // the accent ring at 0.0013.
    ring->transform().SetLocalPosition({0, 0.001f * lift, 0});
    ring->transform().SetLocalScale({1, lift, 1});
    ring->AddComponent<MeshFilter>(std::move(mesh));
    ring->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    ring->SetActive(false);
    return ring;
}

}  // namespace

bool AccentSegment(SkinPattern pattern, int k) {
    switch (pattern) {
        case SkinPattern::Solid:
            return false;
        case SkinPattern::Stripes:
            // Three segments painted, three left: over 48 segments that makes 8 arcs. Dashes
            // paints one in four, which makes 12 short marks.
            return k % 6 < 3;
        case SkinPattern::Dashes:
            return k % 4 == 0;
        case SkinPattern::Halves:
            return k < HoleSkinView::SEGMENTS / 2;
    }
    return false;
}

HoleSkinView* HoleSkinView::Create(Transform& hole) {
    GameObject* object = GameObject::Create("HoleSkin", &hole);
    auto* view = object->AddComponent<HoleSkinView>();
    view->_mainMaterial = std::make_shared<Material>("HoleSkin");
    view->_accentMaterial = std::make_shared<Material>("HoleSkinAccent");
    view->_accentMesh = HoleMeshes::Rim(SEGMENTS);
    view->_main =
        Ring(object->transform(), "SkinRim", HoleMeshes::Rim(SEGMENTS), view->_mainMaterial, MAIN_LIFT);
    view->_accent =
        Ring(object->transform(), "SkinPattern", view->_accentMesh, view->_accentMaterial, ACCENT_LIFT);
    return view;
}

void HoleSkinView::Apply(const HoleSkin* skin) {
    GameObject* main = _main.Get();
    GameObject* accent = _accent.Get();
    if (main == nullptr || accent == nullptr) return;
    const bool shown = skin != nullptr;
    // Null hides both rings and leaves colours and mesh as they were.
    main->SetActive(shown);
    accent->SetActive(shown && skin->pattern != SkinPattern::Solid);
    if (!shown) return;
    _mainMaterial->SetMainColor(skin->main);
    _accentMaterial->SetMainColor(skin->accent);
    // The full ring's triangles, of which the pattern keeps its segments.
    const std::shared_ptr<Mesh> full = HoleMeshes::Rim(SEGMENTS);
    // Taken from a full rim and not from _accentMesh, whose triangles an earlier call may already
    // have cut down. Segment 2, for example, copies indices 24 to 35.
    const auto triangles = full->Triangles();
    std::vector<int> kept;
    for (int k = 0; k < SEGMENTS; ++k)
        if (AccentSegment(skin->pattern, k))
            kept.insert(kept.end(), triangles.begin() + k * INDICES_PER_SEGMENT,
                        triangles.begin() + (k + 1) * INDICES_PER_SEGMENT);
    _accentMesh->SetTriangles(kept);
}
