#include "util/Reflection.h"

#include <algorithm>

namespace {

// Created on first use, so classes may register during static initialisation. Entries are held by
// pointer, which keeps their addresses valid for base links and registrations when the vector
// grows.
std::vector<std::unique_ptr<ReflectedType>>& Registry() {
    static std::vector<std::unique_ptr<ReflectedType>> types;
    return types;
}

// The first match wins when a name occurs twice. The result points into the vector, so adding a
// member to that list may invalidate it.
template <class M>
const M* Named(const std::vector<M>& members, std::string_view name) {
    auto found = std::find_if(members.begin(), members.end(), [&](const M& m) { return m.name == name; });
    return found != members.end() ? &*found : nullptr;
}

}  // namespace

// Nearest class first, so a derived member hides a base member of the same name. self is converted
// at each step up, because a base part may lie at another address and the accessors cast the
// pointer straight to their own class.
std::pair<const ReflectedType::Member*, void*> ReflectedType::Instance(
    std::vector<Member> ReflectedType::*list, std::string_view name, void* self) const {
    for (const ReflectedType* type = this; type != nullptr; type = type->_base) {
        if (const Member* member = Named(type->*list, name)) return {member, self};
        if (type->_toBase != nullptr) self = type->_toBase(self);
    }
    return {nullptr, nullptr};
}

std::pair<const ReflectedType::Member*, void*> ReflectedType::Field(std::string_view name, void* self) const {
    return Instance(&ReflectedType::_fields, name, self);
}

std::pair<const ReflectedType::Member*, void*> ReflectedType::Property(std::string_view name,
                                                                       void* self) const {
    return Instance(&ReflectedType::_properties, name, self);
}

const ReflectedType::StaticMember* ReflectedType::StaticField(std::string_view name) const {
    return Named(_staticFields, name);
}

const ReflectedType::StaticMember* ReflectedType::StaticProperty(std::string_view name) const {
    return Named(_staticProperties, name);
}

const ReflectedType::StaticMethod* ReflectedType::FindStaticMethod(std::string_view name) const {
    for (const ReflectedType* type = this; type != nullptr; type = type->_base)
        if (const StaticMethod* method = Named(type->_staticMethods, name)) return method;
    return nullptr;
}

// The registered function asks for the current engine, hence the check before calling it.
std::vector<Component*> ReflectedType::ActiveObjects() const {
    if (!_activeObjects || !Engine::HasCurrent()) return {};
    return _activeObjects();
}

const ReflectedType* ReflectionRegistry::Find(std::type_index type) {
    for (const auto& entry : Registry())
        if (entry->_type == type) return entry.get();
    return nullptr;
}

// A type already present keeps its first name; the new one is ignored.
ReflectedType& ReflectionRegistry::Add(std::type_index type, std::string_view fullName) {
    for (auto& entry : Registry())
        if (entry->_type == type) return *entry;
    auto entry = std::make_unique<ReflectedType>();
    entry->_type = type;
    entry->_fullName = std::string(fullName);
    // "Game.GameController" has its last dot at 4, so the short name starts at 5:
    // "GameController".
    size_t dot = fullName.rfind('.');
    entry->_name = std::string(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    Registry().push_back(std::move(entry));
    return *Registry().back();
}

const ReflectedType* ReflectionHelper::FindClass(std::string_view classname) {
    for (const auto& entry : Registry())
        if (entry->Name() == classname) return entry.get();
    return nullptr;
}

Component* ReflectionHelper::FindClassObject(std::string_view classname) {
    const ReflectedType* type = FindClass(classname);
    if (type == nullptr) return nullptr;
    std::vector<Component*> objects = type->ActiveObjects();
    return objects.empty() ? nullptr : objects.front();
}

// Nullopt means an unregistered class; an empty vector means a registered one without active
// objects.
std::optional<std::vector<Component*>> ReflectionHelper::FindClassObjects(std::string_view classname) {
    const ReflectedType* type = FindClass(classname);
    if (type == nullptr) return std::nullopt;
    return type->ActiveObjects();
}
