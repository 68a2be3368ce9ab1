/*
 * Forwards typed reads, the updated flag and listener registration to the
 * FirebaseRemoteConfigController singleton when its header is found at compile time. Otherwise the
 * same functions are built without a controller, so callers link and run either way. The choice is
 * made once by the preprocessor; nothing is tested at run time.
 */
#include "ads/RemoteConfig.h"

#if __has_include("services/FirebaseRemoteConfigController.h")
#include "services/FirebaseRemoteConfigController.h"
// Selects one of the two sets of definitions below; with both compiled, each specialization would
// be defined twice.
#define SINKHOLE_HAS_REMOTE_CONFIG 1
#endif

namespace RemoteConfig {

#ifdef SINKHOLE_HAS_REMOTE_CONFIG
template <>
float GetValue<float>(std::string_view key, float defValue) {
    return FirebaseRemoteConfigController::instance()->GetValue<float>(std::string(key), defValue);
}
template <>
std::string GetValue<std::string>(std::string_view key, std::string defValue) {
    return FirebaseRemoteConfigController::instance()->GetValue<std::string>(std::string(key), defValue);
}
bool IsUpdated() {
    return FirebaseRemoteConfigController::instance()->isUpdated();
}
unsigned long long AddOnUpdated(std::function<void()> listener) {
    return FirebaseRemoteConfigController::instance()->onUpdated += std::move(listener);
}
void RemoveOnUpdated(unsigned long long id) {
    FirebaseRemoteConfigController::instance()->onUpdated -= id;
}
#else
// Until the remote-configuration controller is part of the build, every read gives its default.
template <>
float GetValue<float>(std::string_view, float defValue) {
    return defValue;
}
template <>
std::string GetValue<std::string>(std::string_view, std::string defValue) {
    return defValue;
}
bool IsUpdated() {
    return false;
}
unsigned long long AddOnUpdated(std::function<void()>) {
    // The listener is dropped uncalled, in line with IsUpdated staying false, and RemoveOnUpdated
    // ignores the 0.
    return 0;
}
void RemoveOnUpdated(unsigned long long) {}
#endif

}  // namespace RemoteConfig
