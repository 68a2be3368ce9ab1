/*
 * Creates, copies and switches scene objects, handing each new one to the current engine, which
 * must therefore exist. Components get their created call through Engine::Awaken, either from
 * Attach when the object is already active or from RefreshActiveInHierarchy when it first becomes
 * so. Copying relies on this: the tree is built inactive and one final SetActive wakes it.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

GameObject* GameObject::Create(std::string name, Transform* parent) {
    GameObject* object =
        Engine::Current().AddObject(std::unique_ptr<GameObject>(new GameObject(std::move(name))), false);
    if (parent != nullptr) object->_transform.SetParent(parent, false);
    return object;
}

GameObject* GameObject::CreateTemplate(std::string name, Transform* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    // With this set, RefreshActiveInHierarchy can never turn the object active, so Attach
    // registers its components without awakening them.
    object->_isTemplate = true;
    object->_activeInHierarchy = false;
    GameObject* added = Engine::Current().AddObject(std::move(object), true);
    if (parent != nullptr) added->_transform.SetParent(parent, false);
    return added;
}

GameObject* GameObject::Find(std::string_view name) {
    return Engine::Current().FindObject(name);
}

GameObject::~GameObject() = default;

// Copies the tree inactive, so that no component is created before all of them are in place.
GameObject* GameObject::CopyTree(const GameObject& original, Transform* parent) {
    GameObject* copy = GameObject::Create(original.Name(), nullptr);
    // Has to come before the clones are attached, since Attach awakens at once on an active
    // object.
    copy->SetActive(false);
    if (parent != nullptr) copy->transform().SetParent(parent, false);
    copy->SetLayer(original.Layer());
    const Transform& from = original.transform();
    copy->transform().SetLocalPosition(from.LocalPosition());
    copy->transform().SetLocalRotation(from.LocalRotation());
    copy->transform().SetLocalScale(from.LocalScale());
    for (const auto& component : original.Components()) copy->Attach(component->Clone());
    for (Transform* child : from.Children()) {
        GameObject* childCopy = CopyTree(child->gameObject(), &copy->transform());
        // The root is still inactive, so this only records the child's own flag and triggers no
        // lifecycle calls.
        childCopy->SetActive(child->gameObject().ActiveSelf());
    }
    return copy;
}

GameObject* GameObject::Instantiate(const GameObject& original, Transform* parent) {
    GameObject* copy = CopyTree(original, parent);
    copy->SetActive(original.ActiveSelf());
    return copy;
}

GameObject* GameObject::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                                    Transform* parent) {
    GameObject* copy = CopyTree(original, parent);
    // Placed before activation, so the created calls already see the final position and rotation.
    copy->transform().SetPosition(position);
    copy->transform().SetRotation(rotation);
    copy->SetActive(original.ActiveSelf());
    return copy;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner is set and the component stored and registered before Awaken, because the created
    // call may already use them.
    raw->_gameObject = this;
    _components.push_back(std::move(component));
    Engine& engine = Engine::Current();
    engine.RegisterComponent(raw);
    if (_activeInHierarchy) engine.Awaken(raw);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = _transform.Parent();
    bool active =
        !_isTemplate && _activeSelf && (parent == nullptr || parent->gameObject()._activeInHierarchy);
    // Descendants depend on this object only through this value, so when it is unchanged the walk
    // can stop here.
    if (active == _activeInHierarchy) return;
    _activeInHierarchy = active;
    Component::CallsChanged();
    Engine& engine = Engine::Current();
    // Index loops: a lifecycle call may add components or children.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (active) {
            if (!c->_awoken) {
                engine.Awaken(c);
            } else if (c->_enabled && !c->_enabledCalled) {
                // Set before the call, so that an OnEnable which switches the object off finds it
                // set and gets its matching OnDisable.
                c->_enabledCalled = true;
                c->OnEnable();
            }
        } else {
            if (c->_enabledCalled) {
                c->_enabledCalled = false;
                c->OnDisable();
            }
            // Done for disabled components too; becoming active again does not restart the
            // routines here.
            engine.Routines().StopAllOf(c);
        }
        // The nested switch has already dealt with the components and children, and going on would
        // apply an outdated state. If component 0 switches the object off in OnEnable, component 1
        // is not awakened.
        if (_activeInHierarchy != active) return;  // a call above switched this object again
    }
    for (size_t i = 0; i < _transform.Children().size(); ++i)
        _transform.Children()[i]->gameObject().RefreshActiveInHierarchy();
}

bool GameObject::SendMessage(std::string_view message, std::string_view text) {
    bool delivered = false;
    for (size_t i = 0; i < _components.size(); ++i) {
        // Refers to a list inside the component itself, so it stays valid if a handler adds
        // components and _components reallocates. Inactive objects and disabled components receive
        // messages as well.
        const auto& handlers = _components[i]->_messageHandlers;
        for (size_t h = 0; h < handlers.size(); ++h)
            if (handlers[h].first == message) {
                handlers[h].second(text);
                delivered = true;
            }
    }
    if (!delivered)
        Debug::LogWarning("SendMessage " + std::string(message) + " has no receiver on '" + _name + "'");
    return delivered;
}

void GameObject::DontDestroyOnLoad() {
    // Only whole root objects move between scenes, so a child leaves its parent first.
    if (_transform.Parent() != nullptr) _transform.SetParent(nullptr, true);
    // Marks this object alone; the flags of its descendants are left as they are.
    _survivesSceneLoad = true;
}
