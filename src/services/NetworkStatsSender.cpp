#include "services/NetworkStatsSender.h"

#include <string>

#include "platform/engine/Debug.h"

void NetworkStatsSender::SubmitScore(int score, bool isNewRecord) {
    Debug::Log("Analytics [NetworkStatsSender]: SubmitScore " + std::to_string(score) +
               (isNewRecord ? " (new record)" : "") + " (not sent yet)");
}
