#pragma once
// The short, readable name of a C++ type: no namespaces, no template arguments ("AdNetworksManager").
#include <string>
#include <typeinfo>

std::string ShortTypeName(const std::type_info& type);

template <class T>
std::string ShortTypeName() {
    return ShortTypeName(typeid(T));
}
