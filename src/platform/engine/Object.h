#pragma once
// The base of everything that lives in a scene, and the liveness-aware reference to it.
#include <memory>
#include <string>

class Object {
public:
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *_life = nullptr; }

    // Unique in the process, never reused.
    int GetInstanceID() const { return _instanceId; }

protected:
    Object();
    // A copy is a new object: it gets its own id and liveness.
    Object(const Object&) : Object() {}

private:
    template <class T>
    friend class Ref;
    int _instanceId;
    std::shared_ptr<Object*> _life;
};

// A reference that compares equal to null once the object it names has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object != nullptr) _life = static_cast<const Object*>(object)->_life;
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return _life && *_life ? static_cast<T*>(*_life) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }

private:
    std::shared_ptr<Object*> _life;
};
