#pragma once
// The one object of the scene that plays a role (the game controller, the ground generator, ...), reached
// through its registered instance.
#include <string>
#include <string_view>

#include "platform/engine/Debug.h"
#include "platform/engine/Object.h"
#include "util/TypeName.h"

// The registered instance of another scene role, or null with an error naming the caller that needed it.
template <class T>
T* SceneRole(const Ref<T>& instance, std::string_view caller) {
    T* role = instance.Get();
    if (role == nullptr)
        Debug::LogError(std::string(caller) + ": no " + ShortTypeName<T>() + " in the scene");
    return role;
}
