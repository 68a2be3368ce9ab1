#pragma once
// A swell that moves every vertex of a mesh away from its rest position, drawn by the renderer's vertex
// shader so that the mesh itself is uploaded once and never rewritten. Perlin noise drifting with the phase
// lifts each vertex; a second noise, drifting the other way, sways it along (+x, -z). The sway is read where
// the sway itself puts the vertex: a few passes, each sampling where the last one left it, settle on that
// point to well under a hundredth of a unit for gentle waves (frequency x sway below about 0.5).
//
// WaveDisplaced is the shape's definition on the CPU; the shader computes the same and the tests hold the
// two together.
#include "platform/engine/Math.h"

struct VertexWave {
    static constexpr int SWAY_PASSES = 4;

    float frequency = 0;  // noise coordinates per unit of rest position
    float height = 0;     // the lift: the height noise (0 .. 1) times this
    float sway = 0;       // the sway: the sway noise (0 .. 1) times this, on +x and on -z
    float swayDrift = 0;  // the height noise drifts by +phase, the sway noise by -phase times this
    float phase = 0;
};

// Where a vertex resting at `rest` (in the mesh's own coordinates) stands in the swell.
Vector3 WaveDisplaced(Vector3 rest, const VertexWave& wave);
