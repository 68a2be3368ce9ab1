/*
 * Passes each static call on to the PhysicsWorld of the current engine: gravity to the world
 * itself, layer calls to its PhysicsLayers. Nothing is stored here, so a call acts on whichever
 * engine is current when it is made.
 */
#include "platform/physics/Physics.h"

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace {
PhysicsWorld& World() {
    return Engine::Current().System<PhysicsWorld>();
}
}  // namespace

Vector3 Physics::Gravity() {
    return World().Gravity();
}

void Physics::SetGravity(Vector3 gravity) {
    World().SetGravity(gravity);
}

int Physics::DefineLayer(std::string_view name) {
    return World().Layers().Define(name);
}

int Physics::NameToLayer(std::string_view name) {
    return World().Layers().NameToLayer(name);
}

std::string_view Physics::LayerToName(int layer) {
    return World().Layers().LayerToName(layer);
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
    World().Layers().SetCollision(a, b, collide);
}

bool Physics::LayerCollision(int a, int b) {
    return World().Layers().Collide(a, b);
}
