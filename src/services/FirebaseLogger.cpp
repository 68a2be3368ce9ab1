#include "services/FirebaseLogger.h"

#include "platform/engine/Debug.h"

void FirebaseLogger::SubmitCustomStats(const std::map<std::string, std::string>& stats,
                                       std::string_view parameterName) {
    std::string line = "Analytics [FirebaseLogger]: " + std::string(parameterName) + " (not sent yet)";
    for (const auto& [key, value] : stats) line += " " + key + "=" + value;
    Debug::Log(line);
}
