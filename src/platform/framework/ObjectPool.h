#pragma once
// Pools of template copies, looked up by name, so that play never creates or destroys objects.
//
//   PoolManager::Register("Cube", *cubeTemplate, 60);          // at scene set-up
//   ObjectPool* cubes = PoolManager::GetPool("Cube");          // once, by the user
//   GameObject* cube = cubes->Take({1, 0, 2});                 // during play
//   cubes->ReturnAll();
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

class ObjectPool {
public:
    const std::string& Name() const { return _name; }
    // Copies that still exist, in use or not.
    int Size() const;

    // An inactive copy, placed at the world position with the template's rotation and scale, then
    // activated. When every copy is in use the pool grows by one, with a warning. Null, with an error,
    // only when it would have to grow and its template is gone.
    GameObject* Take(Vector3 position);
    GameObject* Take(Vector3 position, Quaternion rotation);
    // Deactivates every copy, so each is free again.
    void ReturnAll();

private:
    friend class PoolManager;
    explicit ObjectPool(std::string name) : _name(std::move(name)) {}
    GameObject* AddCopy();

    std::string _name;
    Ref<GameObject> _template;
    // A copy is free while it is inactive. Copies destroyed by others (a scene load) drop out.
    std::vector<Ref<GameObject>> _copies;
};

class PoolManager final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::None, 0}; }
    // Makes `size` inactive copies of a template under `name`. Registering a name again replaces the
    // pool's template and copies but keeps the pool itself, so pointers to it stay valid. Null, with an
    // error, when the object is not a template or the size is negative.
    static ObjectPool* Register(std::string name, GameObject& templateObject, int size);
    // The pool of that name, or null with an error.
    static ObjectPool* GetPool(std::string_view name);

private:
    static PoolManager& Current() { return Engine::Current().System<PoolManager>(); }
    ObjectPool* Find(std::string_view name) const;

    std::vector<std::unique_ptr<ObjectPool>> _pools;
};
