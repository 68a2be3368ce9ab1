#pragma once
// The analytics channel. For now only the call the game makes exists, writing one log line.
#include <map>
#include <string>
#include <string_view>

#include "util/SingletonMono.h"

class FirebaseLogger : public SingletonMono<FirebaseLogger> {
public:
    void SubmitCustomStats(const std::map<std::string, std::string>& stats, std::string_view parameterName);
};
