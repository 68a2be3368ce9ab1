#include "platform/render/VertexWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/MathAssertions.h"

namespace {

constexpr VertexWave SEA_LIKE{.frequency = 0.3f, .height = 0.6f, .sway = 0.6f, .swayDrift = 0.3f};

TEST(VertexWaveTest, WithoutFrequencyEveryVertexIsLiftedAndSwayedAlike) {
    VertexWave wave = SEA_LIKE;
    wave.frequency = 0;
    wave.phase = 1.3f;
    const float lift = Mathf::PerlinNoise(1.3f, 1.3f) * 0.6f;
    const float sway = Mathf::PerlinNoise(-1.3f * 0.3f, -1.3f * 0.3f) * 0.6f;
    ASSERT_GT(std::fabs(lift), 0.05f);
    ASSERT_GT(std::fabs(sway), 0.05f);
    for (const Vector3 rest : {Vector3{0, 0, 0}, Vector3{4, 0.5f, -2}, Vector3{-7.5f, -1, 19}})
        EXPECT_TRUE(Near(WaveDisplaced(rest, wave), rest + Vector3{sway, lift, -sway}, 1e-6f));
}

// The swell a sway gives when every frame reads the noise where the frame before left the vertex: the
// passes must land where that running sway settles, or the sea would look other than it always has.
TEST(VertexWaveTest, LandsWhereASwayReadFrameByFrameAtTheVertexSettles) {
    constexpr float FRAME_DRIFT = 0.25f / 60;  // the game's sea drifts this far each frame
    float lowest = 1, highest = 0;
    for (int x = 0; x < 20; ++x)
        for (int z = 0; z < 20; ++z) {
            const Vector3 rest{static_cast<float>(x) * 1.3f, 0, static_cast<float>(z) * 1.7f};
            VertexWave wave = SEA_LIKE;
            Vector3 running = rest, before = rest;
            for (int frame = 0; frame < 240; ++frame) {
                wave.phase += FRAME_DRIFT;
                before = running;
                const float drift = wave.phase * wave.swayDrift;
                const float sway =
                    Mathf::PerlinNoise(before.x * wave.frequency - drift, before.z * wave.frequency - drift) *
                    wave.sway;
                running = {rest.x + sway, 0, rest.z - sway};
            }
            running.y = Mathf::PerlinNoise(before.x * wave.frequency + wave.phase,
                                           before.z * wave.frequency + wave.phase) *
                        wave.height;
            const Vector3 displaced = WaveDisplaced(rest, wave);
            ASSERT_TRUE(Near(displaced, running, 0.005f)) << x << ", " << z;
            lowest = std::fmin(lowest, displaced.y);
            highest = std::fmax(highest, displaced.y);
        }
    // Far from flat, so the agreement says something.
    EXPECT_GT(highest - lowest, 0.2f);
}

}  // namespace
