#pragma once
// The named physics layers and which pairs of them collide. Layers are numbered 0 to 31: "Default" is 0,
// "Absorbing" 1, and content may name more. Every pair of layers collides until it is switched off.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class PhysicsLayers {
public:
    static constexpr int MAX_LAYERS = 32;
    static constexpr int DEFAULT = 0;
    static constexpr int ABSORBING = 1;

    PhysicsLayers();

    static bool IsValid(int layer) { return layer >= 0 && layer < MAX_LAYERS; }

    // The number of a new name, or of the name when it already exists; -1, with an error, for an empty name
    // or when all layers are named.
    int Define(std::string_view name);
    // -1 for a name that is not defined.
    int NameToLayer(std::string_view name) const;
    // Empty for a layer without a name.
    std::string_view LayerToName(int layer) const;

    // Invalid layers are refused with a warning.
    void SetCollision(int a, int b, bool collide);
    bool Collide(int a, int b) const;
    // The layers that a layer collides with, one bit per layer.
    std::uint32_t Mask(int layer) const { return _masks[static_cast<size_t>(layer)]; }
    // Bumped whenever the collision matrix changes.
    std::uint64_t Revision() const { return _revision; }

private:
    std::array<std::string, MAX_LAYERS> _names;
    std::array<std::uint32_t, MAX_LAYERS> _masks;
    std::uint64_t _revision = 0;
};
