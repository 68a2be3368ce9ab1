#pragma once
// How the ads log lines print their values: bools as "True"/"False", numbers in the short general form
// ("30", "2.5").
#include <string>
#include <string_view>

namespace ads_text {

inline std::string_view Bool(bool value) {
    return value ? "True" : "False";
}

std::string Number(double value);

}  // namespace ads_text
