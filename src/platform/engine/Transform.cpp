/*
 * Stores local poses and derives world poses from them on demand. A world query compares the
 * largest change number on the way to the root with the one its cached value was made at, and
 * recomputes through the parent when they differ. World setters convert their value into the
 * parent's space and pass it to the local setters, which take a new change number.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

std::uint64_t Transform::WorldVersion() const {
    std::uint64_t version = _version;
    // With 5 here and 9 on the parent the result is 9; moving the parent gives it a still larger
    // number, so caches below it go stale without being visited.
    for (const Transform* t = _parent; t != nullptr; t = t->_parent) version = std::max(version, t->_version);
    return version;
}

namespace {
// The cached value, worked out again with `make` when the chain changed since.
template <class T, class Make>
T Refreshed(T& cached, std::uint64_t& cachedVersion, std::uint64_t version, Make make) {
    if (cachedVersion != version) {
        cached = make();
        cachedVersion = version;
    }
    return cached;
}
}  // namespace

Matrix4x4 Transform::LocalToWorldMatrix() const {
    return Refreshed(_worldMatrix.value, _worldMatrix.version, WorldVersion(), [this] {
        Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
        return _parent != nullptr ? _parent->LocalToWorldMatrix() * local : local;
    });
}

Vector3 Transform::Position() const {
    if (_parent == nullptr) return _localPosition;
    return Refreshed(_position.value, _position.version, WorldVersion(),
                     [this] { return _parent->TransformPoint(_localPosition); });
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(_parent != nullptr ? _parent->InverseTransformPoint(world) : world);
}

Quaternion Transform::Rotation() const {
    if (_parent == nullptr) return _localRotation;
    return Refreshed(_rotation.value, _rotation.version, WorldVersion(),
                     [this] { return _parent->Rotation() * _localRotation; });
}

void Transform::SetRotation(Quaternion world) {
    // World is parent times local, so the parent's inverse goes on the left; normalising keeps
    // rounding from building up in the stored rotation.
    SetLocalRotation(_parent != nullptr ? (_parent->Rotation().Inverse() * world).Normalized() : world);
}

Vector3 Transform::LossyScale() const {
    if (_parent == nullptr) return _localScale;
    return Refreshed(_lossyScale.value, _lossyScale.version, WorldVersion(),
                     [this] { return Vector3::Scale(_parent->LossyScale(), _localScale); });
}

// A transform counts as its own child, so SetParent refuses a transform as its own parent with the
// same test that refuses its descendants.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

void Transform::DetachFromParent() {
    if (_parent == nullptr) return;
    std::erase(_parent->_children, this);
    _parent = nullptr;
    Changed();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent != nullptr &&
        (parent->IsChildOf(*this) || parent->_owner.IsTemplate() != _owner.IsTemplate())) {
        Debug::LogError("Transform.SetParent: cannot parent '" + _owner.Name() + "' to '" +
                        parent->_owner.Name() + "'");
        return;
    }
    // Read before the link is cut, because afterwards the world queries no longer see the old
    // parent.
    Vector3 position = Position();
    Quaternion rotation = Rotation();
    Vector3 scale = LossyScale();
    DetachFromParent();
    if (parent != nullptr) {
        _parent = parent;
        parent->_children.push_back(this);
        Changed();
    }
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        Vector3 parentScale = _parent != nullptr ? _parent->LossyScale() : Vector3::One();
        // A world scale of 2 under a parent scale of 4 becomes a local 0.5; a parent axis near
        // zero cannot be divided out, so the world value is used as it is.
        auto safeDiv = [](float a, float b) { return std::fabs(b) > Mathf::EPSILON ? a / b : a; };
        SetLocalScale({safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y),
                       safeDiv(scale.z, parentScale.z)});
    }
    _owner.RefreshActiveInHierarchy();
}

int Transform::SiblingIndex() const {
    if (_parent == nullptr) return 0;
    auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
    return static_cast<int>(it - _parent->_children.begin());
}

// An empty path gives this transform itself. Among children of the same name the first wins, and
// the others are not tried if the rest of the path fails below it.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* child : current->_children)
            if (child->_owner.Name() == name) {
                next = child;
                break;
            }
        if (next == nullptr) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}
