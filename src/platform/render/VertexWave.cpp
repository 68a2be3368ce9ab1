#include "platform/render/VertexWave.h"

Vector3 WaveDisplaced(Vector3 rest, const VertexWave& wave) {
    const float f = wave.frequency, drift = wave.phase * wave.swayDrift;
    auto swayAt = [&](float x, float z) {
        return Mathf::PerlinNoise(x * f - drift, z * f - drift) * wave.sway;
    };
    // The last pass's sway and the lift are both read at the point the pass before it reached.
    float x = rest.x, z = rest.z;
    for (int pass = 1; pass < VertexWave::SWAY_PASSES; ++pass) {
        const float sway = swayAt(x, z);
        x = rest.x + sway;
        z = rest.z - sway;
    }
    const float sway = swayAt(x, z);
    const float lift = Mathf::PerlinNoise(x * f + wave.phase, z * f + wave.phase) * wave.height;
    return {rest.x + sway, rest.y + lift, rest.z - sway};
}
