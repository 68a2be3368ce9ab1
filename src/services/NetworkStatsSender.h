#pragma once
// The progress reports channel. For now only the call the game makes exists, writing one log line.
#include "util/SingletonMono.h"

class NetworkStatsSender : public SingletonMono<NetworkStatsSender> {
public:
    void SubmitScore(int score, bool isNewRecord);
};
