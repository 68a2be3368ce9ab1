#pragma once
// Classes and members reached by name at run time, for code that talks to optional components without
// depending on them. C++ has no such reflection, so classes opt in: they register their short name and the
// members that may be reached, in a registry searched in registration order.
//
//   ReflectionRegistry::Register<GameController>("GameController")
//       .Field("currentLevel", &GameController::currentLevel)
//       .StaticProperty("CurrentState", &GameController::CurrentState)
//       .StaticMethod("OnItemAbsorbed", &GameController::OnItemAbsorbed);
//
//   const ReflectedType* type = ReflectionHelper::FindClass("GameController");
//   int level = ReflectionHelperExtension::GetFieldValue<int>(*controller, "currentLevel");
//
// Reads and instance writes of a member that does not exist raise MissingMemberError; a value of another
// type raises TypeConversionError; a member holding no value (an empty optional or a null pointer) reads
// as T's empty value. The two static writes do nothing when the class has no such static member.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

class MissingMemberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class TypeConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace reflection_detail {

template <class V>
struct Optional : std::false_type {};
template <class V>
struct Optional<std::optional<V>> : std::true_type {
    using Value = V;
};

// A member's value as it travels: empty for an empty optional or a null pointer.
template <class V>
std::any Box(const V& value) {
    if constexpr (Optional<V>::value) {
        return value ? std::any(*value) : std::any();
    } else if constexpr (std::is_pointer_v<V>) {
        return value != nullptr ? std::any(value) : std::any();
    } else {
        return std::any(value);
    }
}

template <class V>
V Unbox(const std::any& value, std::string_view what) {
    if (!value.has_value()) return V{};
    if constexpr (Optional<V>::value) {
        if (const auto* inner = std::any_cast<typename Optional<V>::Value>(&value)) return *inner;
    }
    if (const auto* exact = std::any_cast<V>(&value)) return *exact;
    throw TypeConversionError(std::string(what) + " does not hold a value of the requested type");
}

}  // namespace reflection_detail

// One registered class and its reachable members.
class ReflectedType {
public:
    struct Member {
        std::string name;
        std::function<std::any(void*)> get;
        std::function<void(void*, const std::any&)> set;  // empty when read-only
    };
    struct StaticMember {
        std::string name;
        std::function<std::any()> get;
        std::function<void(const std::any&)> set;  // empty when read-only
    };
    struct StaticMethod {
        std::string name;
        bool isPublic = true;
        std::any function;  // the function pointer, e.g. void (*)()

        // The function as the given pointer type, or null when it has another signature.
        template <class F>
        F* As() const {
            auto* const* found = std::any_cast<F*>(&function);
            return found != nullptr ? *found : nullptr;
        }
    };

    const std::string& Name() const { return _name; }  // short, e.g. "GameController"
    const std::string& FullName() const {
        return _fullName;
    }  // with its namespace, e.g. "Game.GameController"

    // Public instance members, inherited ones included: the member and the object as its declaring class.
    std::pair<const Member*, void*> Field(std::string_view name, void* self) const;
    std::pair<const Member*, void*> Property(std::string_view name, void* self) const;
    // Static members declared on this class itself.
    const StaticMember* StaticField(std::string_view name) const;
    const StaticMember* StaticProperty(std::string_view name) const;
    // Static methods, public or not, inherited ones included.
    const StaticMethod* FindStaticMethod(std::string_view name) const;

    // Every active object of this class in the current engine; empty for classes that are not components.
    std::vector<Component*> ActiveObjects() const;

private:
    friend class ReflectionRegistry;
    template <class T>
    friend class ClassRegistration;

    std::pair<const Member*, void*> Instance(std::vector<Member> ReflectedType::*list, std::string_view name,
                                             void* self) const;

    std::string _name, _fullName;
    std::type_index _type = typeid(void);
    const ReflectedType* _base = nullptr;
    void* (*_toBase)(void*) = nullptr;
    std::vector<Member> _fields, _properties;
    std::vector<StaticMember> _staticFields, _staticProperties;
    std::vector<StaticMethod> _staticMethods;
    std::function<std::vector<Component*>()> _activeObjects;
};

// Adds members to a class being registered.
template <class T>
class ClassRegistration {
public:
    explicit ClassRegistration(ReflectedType& type) : _type(type) {}

    template <class V>
    ClassRegistration& Field(std::string name, V T::*member) {
        _type._fields.push_back(
            {name, [member](void* self) { return reflection_detail::Box(static_cast<T*>(self)->*member); },
             [member, what = name](void* self, const std::any& value) {
                 static_cast<T*>(self)->*member = reflection_detail::Unbox<V>(value, what);
             }});
        return *this;
    }

    // A property read through a const method, with an optional setter method.
    template <class V, class S = V>
    ClassRegistration& Property(std::string name, V (T::*getter)() const, void (T::*setter)(S) = nullptr) {
        ReflectedType::Member member{
            name,
            [getter](void* self) { return reflection_detail::Box((static_cast<T*>(self)->*getter)()); },
            {}};
        if (setter != nullptr)
            member.set = [setter, what = name](void* self, const std::any& value) {
                (static_cast<T*>(self)->*setter)(reflection_detail::Unbox<std::decay_t<S>>(value, what));
            };
        _type._properties.push_back(std::move(member));
        return *this;
    }

    template <class V>
    ClassRegistration& StaticField(std::string name, V* address) {
        _type._staticFields.push_back({name, [address] { return reflection_detail::Box(*address); },
                                       [address, what = name](const std::any& value) {
                                           *address = reflection_detail::Unbox<V>(value, what);
                                       }});
        return *this;
    }

    template <class V, class S = V>
    ClassRegistration& StaticProperty(std::string name, V (*getter)(), void (*setter)(S) = nullptr) {
        ReflectedType::StaticMember member{name, [getter] { return reflection_detail::Box(getter()); }, {}};
        if (setter != nullptr)
            member.set = [setter, what = name](const std::any& value) {
                setter(reflection_detail::Unbox<std::decay_t<S>>(value, what));
            };
        _type._staticProperties.push_back(std::move(member));
        return *this;
    }

    template <class R, class... A>
    ClassRegistration& StaticMethod(std::string name, R (*function)(A...), bool isPublic = true) {
        _type._staticMethods.push_back({name, isPublic, std::any(function)});
        return *this;
    }

private:
    ReflectedType& _type;
};

class ReflectionRegistry {
public:
    // Registers T under "Namespace.ShortName" (or just "ShortName"), after every class registered before.
    // With Base, T's instance members include Base's, and its static methods Base's static methods; Base
    // must be registered first. Registering the same T again returns its entry.
    template <class T, class Base = void>
    static ClassRegistration<T> Register(std::string_view fullName) {
        ReflectedType& type = Add(typeid(T), fullName);
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>);
            type._base = Find(typeid(Base));
            type._toBase = [](void* self) -> void* { return static_cast<Base*>(static_cast<T*>(self)); };
        }
        if constexpr (std::is_base_of_v<Component, T>)
            type._activeObjects = [] {
                std::vector<Component*> objects;
                for (T* object : Engine::Current().FindObjectsOfType<T>()) objects.push_back(object);
                return objects;
            };
        return ClassRegistration<T>(type);
    }

    static const ReflectedType* Find(std::type_index type);

private:
    static ReflectedType& Add(std::type_index type, std::string_view fullName);
};

class ReflectionHelper {
public:
    // The first registered class whose short name is exactly `classname`; null when none.
    static const ReflectedType* FindClass(std::string_view classname);
    // One active object of that class; null when the class or the object is missing.
    static Component* FindClassObject(std::string_view classname);
    // All active objects of that class; nothing when the class is missing.
    static std::optional<std::vector<Component*>> FindClassObjects(std::string_view classname);

    template <class T>
    static T GetStaticFieldValue(const ReflectedType& t, std::string_view prop) {
        return Read<T>(t.StaticField(prop), t, prop, "static field");
    }
    template <class T>
    static T GetStaticPropValue(const ReflectedType& t, std::string_view prop) {
        return Read<T>(t.StaticProperty(prop), t, prop, "static property");
    }

private:
    template <class T>
    static T Read(const ReflectedType::StaticMember* member, const ReflectedType& t, std::string_view name,
                  std::string_view kind) {
        std::string what = t.Name() + "." + std::string(name);
        if (member == nullptr)
            throw MissingMemberError(t.Name() + " has no public " + std::string(kind) + " " +
                                     std::string(name));
        return reflection_detail::Unbox<T>(member->get(), what);
    }
};

// Members of an object by name, looked up on the object's run-time class, which must be registered.
class ReflectionHelperExtension {
public:
    template <class T, class O>
    static T GetFieldValue(O& o, std::string_view name) {
        auto [member, self] = TypeOf(o).Field(name, MostDerived(o));
        if (member == nullptr) throw Missing(o, "field", name);
        return reflection_detail::Unbox<T>(member->get(self), name);
    }
    template <class T, class O>
    static T GetPropertyValue(O& o, std::string_view name) {
        auto [member, self] = TypeOf(o).Property(name, MostDerived(o));
        if (member == nullptr) throw Missing(o, "property", name);
        return reflection_detail::Unbox<T>(member->get(self), name);
    }
    template <class T, class O>
    static T GetStaticFieldValue(O& o, std::string_view name) {
        return ReflectionHelper::GetStaticFieldValue<T>(TypeOf(o), name);
    }
    template <class T, class O>
    static T GetStaticPropertyValue(O& o, std::string_view name) {
        return ReflectionHelper::GetStaticPropValue<T>(TypeOf(o), name);
    }
    template <class T, class O>
    static void SetFieldValue(O& o, std::string_view name, T value) {
        auto [member, self] = TypeOf(o).Field(name, MostDerived(o));
        if (member == nullptr) throw Missing(o, "field", name);
        member->set(self, std::any(std::move(value)));
    }
    template <class T, class O>
    static void SetPropertyValue(O& o, std::string_view name, T value) {
        auto [member, self] = TypeOf(o).Property(name, MostDerived(o));
        if (member == nullptr) throw Missing(o, "property", name);
        if (!member->set)
            throw MissingMemberError(TypeOf(o).Name() + "." + std::string(name) + " cannot be set");
        member->set(self, std::any(std::move(value)));
    }
    // Silent: nothing happens when the class has no such static member (or it cannot be set).
    template <class T, class O>
    static void SetStaticFieldValue(O& o, std::string_view name, T value) {
        const ReflectedType::StaticMember* member = TypeOf(o).StaticField(name);
        if (member != nullptr && member->set) member->set(std::any(std::move(value)));
    }
    template <class T, class O>
    static void SetStaticPropertyValue(O& o, std::string_view name, T value) {
        const ReflectedType::StaticMember* member = TypeOf(o).StaticProperty(name);
        if (member != nullptr && member->set) member->set(std::any(std::move(value)));
    }
    // The static method `methodName` of t, public or not, inherited ones included; null when none.
    static const ReflectedType::StaticMethod* GetStaticMethod(const ReflectedType& t,
                                                              std::string_view methodName) {
        return t.FindStaticMethod(methodName);
    }

private:
    template <class O>
    static const ReflectedType& TypeOf(O& o) {
        const ReflectedType* type = ReflectionRegistry::Find(typeid(o));
        if (type == nullptr)
            throw MissingMemberError("the class of this object is not registered for reflection");
        return *type;
    }
    // The object as its run-time class, which is what the registered accessors expect.
    template <class O>
    static void* MostDerived(O& o) {
        if constexpr (std::is_polymorphic_v<O>)
            return const_cast<void*>(dynamic_cast<const void*>(&o));
        else
            return const_cast<void*>(static_cast<const void*>(&o));
    }
    template <class O>
    static MissingMemberError Missing(O& o, std::string_view kind, std::string_view name) {
        return MissingMemberError(TypeOf(o).Name() + " has no public " + std::string(kind) + " " +
                                  std::string(name));
    }
};
