/*
 * Fills the reflection registry with the game controller and five managers, each under a text name
 * starting with "Sinkhole.". Managers share one helper that exposes their singleton accessor,
 * while the controller also lists the fields, static properties and static methods that can be
 * reached by name. The names are plain strings, so renaming a C++ member leaves its registered
 * name as it was.
 */
#include "app/ReflectedClasses.h"

#include <mutex>

#include "ads/AdNetworksManager.h"
#include "core/GameController.h"
#include "services/FirebaseInitializer.h"
#include "services/FirebaseLogger.h"
#include "services/FirebaseRemoteConfigController.h"
#include "services/NetworkStatsSender.h"
#include "util/Reflection.h"

namespace {

// A manager reached through its singleton accessor.
template <class T>
ClassRegistration<T> Manager(std::string_view name) {
    // The unary plus turns the captureless lambda into a plain function pointer. The registration
    // is returned so that the caller can chain further properties onto it.
    return ReflectionRegistry::Register<T>(name).StaticProperty(
        "instance", +[] { return T::instance(); });
}

}  // namespace

void RegisterReflectedClasses() {
    static std::once_flag once;
    // call_once also makes a second thread wait until the first has finished registering, so no
    // caller returns to a half-filled registry.
    std::call_once(once, [] {
        // Not done through Manager, because this instance is an object read with Get() and not a
        // function to call.
        ReflectionRegistry::Register<GameController>("Sinkhole.GameController")
            .Field("levelState", &GameController::levelState)
            .Field("waitingForTap", &GameController::waitingForTap)
            .Field("reviveUsed", &GameController::reviveUsed)
            .Field("currentLevel", &GameController::currentLevel)
            .Field("currentItemsAbsorbed", &GameController::currentItemsAbsorbed)
            .StaticProperty(
                "instance", +[] { return GameController::instance.Get(); })
            .StaticProperty("CurrentState", &GameController::CurrentState)
            .StaticProperty("WaitingForTap", &GameController::WaitingForTap)
            .StaticMethod("OnTapPerformed", &GameController::OnTapPerformed)
            .StaticMethod("LoadFirstLevel", &GameController::LoadFirstLevel)
            .StaticMethod("LoadNextLevel", &GameController::LoadNextLevel)
            .StaticMethod("SkipFirstStage", &GameController::SkipFirstStage);
        Manager<AdNetworksManager>("Sinkhole.AdNetworksManager");
        Manager<FirebaseInitializer>("Sinkhole.FirebaseInitializer")
            .Property("isFirebaseInitialized", &FirebaseInitializer::isFirebaseInitialized);
        Manager<FirebaseRemoteConfigController>("Sinkhole.FirebaseRemoteConfigController")
            .Property("isUpdated", &FirebaseRemoteConfigController::isUpdated);
        Manager<FirebaseLogger>("Sinkhole.FirebaseLogger");
        Manager<NetworkStatsSender>("Sinkhole.NetworkStatsSender");
    });
}
