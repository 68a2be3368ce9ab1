#pragma once
// A fresh engine per test: virtual clock at 60 frames a second, a captured log, fixed random seed.
#include <gtest/gtest.h>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { Random::InitState(12345); }

    void Frames(int count) { engine.StepFrames(count); }

    LogCapture log;
    Engine engine;
};
