#pragma once
// The ads layer's one door to the remote-configuration controller: typed values with their defaults, whether
// fetched values are active, and the once-only notice when they become so.
#include <functional>
#include <string>
#include <string_view>

namespace RemoteConfig {

template <class T>
T GetValue(std::string_view key, T defValue);
template <>
float GetValue<float>(std::string_view key, float defValue);
template <>
std::string GetValue<std::string>(std::string_view key, std::string defValue);

bool IsUpdated();
// Adds a listener to the controller's onUpdated; returns its id for RemoveOnUpdated.
unsigned long long AddOnUpdated(std::function<void()> listener);
void RemoveOnUpdated(unsigned long long id);

}  // namespace RemoteConfig
