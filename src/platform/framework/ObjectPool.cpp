/*
 * Hands out copies of a template and treats a copy's own active flag as its free or in-use mark,
 * so deactivating one is all it takes to give it back. Register fills a pool in advance, Take
 * reuses the first inactive copy and makes another when there is none. The pool holds references
 * that turn null when a copy is destroyed elsewhere, and the loops here skip or remove those.
 */
#include "platform/framework/ObjectPool.h"

#include <algorithm>

#include "platform/engine/Debug.h"

int ObjectPool::Size() const {
    return static_cast<int>(
        std::count_if(_copies.begin(), _copies.end(), [](const auto& c) { return c != nullptr; }));
}

GameObject* ObjectPool::AddCopy() {
    GameObject* original = _template.Get();
    if (original == nullptr) return nullptr;
    // The template is switched off while it is copied, so the copy starts inactive and none of its
    // components is created before it is first taken.
    const bool wasActive = original->ActiveSelf();
    original->SetActive(false);
    GameObject* copy = GameObject::Instantiate(*original);
    original->SetActive(wasActive);
    _copies.emplace_back(copy);
    return copy;
}

GameObject* ObjectPool::Take(Vector3 position) {
    const GameObject* original = _template.Get();
    // The template may be gone while free copies remain; they can still be taken, then without
    // rotation.
    return Take(position, original != nullptr ? original->transform().Rotation() : Quaternion::Identity());
}

GameObject* ObjectPool::Take(Vector3 position, Quaternion rotation) {
    GameObject* copy = nullptr;
    for (const Ref<GameObject>& candidate : _copies)
        if (candidate != nullptr && !candidate->ActiveSelf()) {
            copy = candidate.Get();
            break;
        }
    if (copy == nullptr) {
        // Dead references go before the pool grows, so the size in the warning counts living
        // copies: of 60 with 10 destroyed, 50 stay and the new one makes 51.
        std::erase_if(_copies, [](const Ref<GameObject>& c) { return c == nullptr; });
        copy = AddCopy();
        if (copy == nullptr) {
            Debug::LogError("Pool '" + _name + "' is empty and its template is gone");
            return nullptr;
        }
        Debug::LogWarning("Pool '" + _name + "' was empty and grew to " + std::to_string(_copies.size()) +
                          " copies");
    }
    Transform& transform = copy->transform();
    transform.SetPosition(position);
    transform.SetRotation(rotation);
    // Undoes scaling left by the copy's last use, such as a tween; position, rotation and scale
    // are all set before activation, so nothing that activation starts sees the old pose.
    if (const GameObject* original = _template.Get())
        transform.SetLocalScale(original->transform().LocalScale());
    copy->SetActive(true);
    return copy;
}

void ObjectPool::ReturnAll() {
    for (const Ref<GameObject>& copy : _copies)
        if (copy != nullptr) copy->SetActive(false);
}

ObjectPool* PoolManager::Find(std::string_view name) const {
    for (const auto& pool : _pools)
        if (pool->Name() == name) return pool.get();
    return nullptr;
}

ObjectPool* PoolManager::Register(std::string name, GameObject& templateObject, int size) {
    if (!templateObject.IsTemplate() || size < 0) {
        Debug::LogError("Pool '" + name + "' needs a template and a size of at least 0");
        return nullptr;
    }
    PoolManager& self = Current();
    ObjectPool* pool = self.Find(name);
    if (pool == nullptr) {
        // The constructor is private, which std::make_unique cannot reach. Holding pools by
        // pointer keeps their addresses fixed when the list grows.
        self._pools.push_back(std::unique_ptr<ObjectPool>(new ObjectPool(std::move(name))));
        pool = self._pools.back().get();
    } else if (const int live = pool->Size(); live > 0) {
        Debug::LogWarning("Pool '" + pool->Name() + "' registered again: its " + std::to_string(live) +
                          " copies are destroyed");
        for (const Ref<GameObject>& copy : pool->_copies) Destroy(copy.Get());
    }
    // Emptied before the new copies are added, so Take cannot hand out one of the replaced copies.
    pool->_copies.clear();
    pool->_copies.reserve(static_cast<size_t>(size));
    pool->_template = &templateObject;
    for (int i = 0; i < size; ++i) pool->AddCopy();
    return pool;
}

ObjectPool* PoolManager::GetPool(std::string_view name) {
    ObjectPool* pool = Current().Find(name);
    if (pool == nullptr) Debug::LogError("No object pool named '" + std::string(name) + "'");
    return pool;
}
