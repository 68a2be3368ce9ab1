#pragma once
// Physics settings of the current engine's world: gravity and the named layers with their collision matrix.
#include <string_view>

#include "platform/engine/Math.h"

class Physics {
public:
    static Vector3 Gravity();
    static void SetGravity(Vector3 gravity);

    static int DefineLayer(std::string_view name);
    // -1 for a name that is not defined.
    static int NameToLayer(std::string_view name);
    static std::string_view LayerToName(int layer);
    // Takes effect at the next physics step.
    static void SetLayerCollision(int a, int b, bool collide);
    static bool LayerCollision(int a, int b);
};
