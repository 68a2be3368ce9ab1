#pragma once
// Conversions between the engine's math types and Bullet's, for the physics sources only.
#include <btBulletDynamicsCommon.h>

#include <type_traits>

#include "platform/engine/Math.h"

static_assert(std::is_same_v<btScalar, float>, "the engine uses Bullet's single-precision build");

inline btVector3 ToBullet(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
// Bullet expects unit rotations; the engine's transforms may hold slightly denormalised ones.
inline btQuaternion ToBullet(Quaternion q) {
    Quaternion unit = q.Normalized();
    return {unit.x, unit.y, unit.z, unit.w};
}
inline Quaternion FromBullet(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBullet(Vector3 position, Quaternion rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}
