#pragma once
// Position, rotation and scale of a scene object, relative to its parent, with world queries. The world
// pose is worked out again only after something along the chain to the root changed (main thread only).
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(owner) { Changed(); }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return _owner; }

    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) {
        _localPosition = p;
        Changed();
    }
    Quaternion LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion q) {
        _localRotation = q;
        Changed();
    }
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) {
        _localScale = s;
        Changed();
    }
    Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    // The world scale, ignoring any shear from rotated parents.
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    Matrix4x4 LocalToWorldMatrix() const;
    Vector3 TransformPoint(Vector3 local) const { return LocalToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const {
        return LocalToWorldMatrix().Inverse().MultiplyPoint(world);
    }

    // Grows whenever the world pose may have changed: while it stays the same, so do the world position,
    // rotation and scale, and whoever compares them can skip the comparison. Never 0.
    std::uint64_t WorldVersion() const;

    Transform* Parent() const { return _parent; }
    // Reparents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& Children() const { return _children; }
    int ChildCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const { return _children.at(static_cast<size_t>(index)); }
    int SiblingIndex() const;
    // Null when no descendant at that slash-separated path of names exists.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;

private:
    friend class GameObject;
    friend class Engine;
    void DetachFromParent();
    // Every change of the local pose or of the parent takes a new number from one count for all transforms,
    // so the largest number along the chain to the root grows whenever the world pose may have changed.
    void Changed() { _version = ++s_versions; }

    template <class T>
    struct Cached {
        std::uint64_t version = 0;  // the WorldVersion it was worked out at; none is 0
        T value;
    };

    static inline std::uint64_t s_versions = 0;
    GameObject& _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::One();
    std::uint64_t _version = 0;
    mutable Cached<Matrix4x4> _worldMatrix;
    mutable Cached<Vector3> _position;
    mutable Cached<Quaternion> _rotation;
    mutable Cached<Vector3> _lossyScale;
};
