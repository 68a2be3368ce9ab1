#pragma once
// A scene object: a name, an active flag, a physics layer, a transform and its components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

class GameObject final : public Object {
public:
    // Creates an object in the current scene (active, at the origin, no parent).
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    // Creates a template: never part of the scene and never called, but copied with Instantiate.
    static GameObject* CreateTemplate(std::string name, Transform* parent = nullptr);
    // Copies an object with its children and components into the scene.
    static GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    static GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                                   Transform* parent = nullptr);
    // The first active scene object with that name, or null.
    static GameObject* Find(std::string_view name);

    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool IsTemplate() const { return _isTemplate; }
    // Destroy was called on it; it goes at the end of the frame.
    bool DestroyRequested() const { return _destroyRequested; }

    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto component = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : _transform.Children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(includeInactive, out);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // Calls the handlers registered under that name on this object's components. False, with a warning,
    // when none is registered.
    bool SendMessage(std::string_view message, std::string_view text = {});

    // Keeps the object (a root object) through scene loads.
    void DontDestroyOnLoad();
    bool SurvivesSceneLoad() const { return _survivesSceneLoad; }

private:
    friend class Engine;
    friend class Transform;
    friend void Destroy(GameObject*);
    explicit GameObject(std::string name) : _name(std::move(name)), _transform(*this) {}

    void Attach(std::unique_ptr<Component> component);
    static GameObject* CopyTree(const GameObject& original, Transform* parent);
    template <class T>
    void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : _transform.Children())
            child->gameObject().CollectInChildren(includeInactive, out);
    }
    // Brings activeInHierarchy of this subtree up to date, running the lifecycle calls that follow.
    void RefreshActiveInHierarchy();

    std::string _name;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _isTemplate = false;
    bool _survivesSceneLoad = false;
    bool _destroyRequested = false;
};

// Destruction of objects and components: deferred to the end of the frame, or immediate for tests and tools.
void Destroy(GameObject* object);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
