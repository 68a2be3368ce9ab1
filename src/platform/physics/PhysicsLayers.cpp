/*
 * Keeps layer names and a symmetric collision matrix, one 32-bit row per layer. Define fills free
 * name slots, SetCollision edits both rows of a pair, and Collide reads one bit. The revision lets
 * a reader notice a changed matrix without comparing rows.
 */
#include "platform/physics/PhysicsLayers.h"

#include "platform/engine/Debug.h"

PhysicsLayers::PhysicsLayers() {
    _masks.fill(UINT32_MAX);
    _names[DEFAULT] = "Default";
    _names[ABSORBING] = "Absorbing";
}

int PhysicsLayers::Define(std::string_view name) {
    if (name.empty()) {
        Debug::LogError("Physics.DefineLayer: a layer needs a name");
        return -1;
    }
    if (int existing = NameToLayer(name); existing >= 0) return existing;
    // The lowest free number is taken. The constructor names 0 and 1, so the first new names get 2
    // and 3.
    for (int layer = 0; layer < MAX_LAYERS; ++layer)
        if (_names[static_cast<size_t>(layer)].empty()) {
            _names[static_cast<size_t>(layer)] = name;
            return layer;
        }
    Debug::LogError("Physics.DefineLayer: no layer is left for '" + std::string(name) + "'");
    return -1;
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
    if (name.empty()) return -1;
    for (int layer = 0; layer < MAX_LAYERS; ++layer)
        if (_names[static_cast<size_t>(layer)] == name) return layer;
    return -1;
}

std::string_view PhysicsLayers::LayerToName(int layer) const {
    // The view points into the stored name, which Define never overwrites once set, so it lasts as
    // long as this object.
    return IsValid(layer) ? std::string_view(_names[static_cast<size_t>(layer)]) : std::string_view{};
}

void PhysicsLayers::SetCollision(int a, int b, bool collide) {
    if (!IsValid(a) || !IsValid(b)) {
        Debug::LogWarning("Physics.SetLayerCollision: no layer " + std::to_string(IsValid(a) ? b : a));
        return;
    }
    // Setting a pair to what it already is leaves the revision alone.
    if (Collide(a, b) == collide) return;
    auto& rowA = _masks[static_cast<size_t>(a)];
    auto& rowB = _masks[static_cast<size_t>(b)];
    if (collide) {
        rowA |= 1u << b;
        rowB |= 1u << a;
    } else {
        // Switching off 0 and 3 clears bit 3 in row 0 and bit 0 in row 3. Both must change, since
        // Collide and Mask read a single row.
        rowA &= ~(1u << b);
        rowB &= ~(1u << a);
    }
    ++_revision;
}

bool PhysicsLayers::Collide(int a, int b) const {
    return IsValid(a) && IsValid(b) && (_masks[static_cast<size_t>(a)] >> b & 1u) != 0;
}
