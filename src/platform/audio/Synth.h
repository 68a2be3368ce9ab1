#pragma once
// The game's sounds are made in code at start rather than loaded: short effect clips and seamless music
// loops, as 16-bit stereo PCM, the same samples on every run.
//
//   if (std::optional<SynthSound> pop = Synth::Make("item_absorbed")) Load(EncodeWav(*pop));
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Synth {
inline constexpr int CHANNELS = 2;
}  // namespace Synth

struct SynthSound {
    std::vector<int16_t> samples;  // interleaved left, right
    int sampleRate = 0;            // frames a second
    bool loops = false;            // a music track: its last frame leads into its first
    size_t Frames() const { return samples.size() / Synth::CHANNELS; }
    float Seconds() const { return static_cast<float>(Frames()) / static_cast<float>(sampleRate); }
};

namespace Synth {
// Every name Make knows: the effect clips, then the music tracks.
std::span<const std::string_view> Names();
// Empty for a name Make does not know.
std::optional<SynthSound> Make(std::string_view name);
}  // namespace Synth

// A RIFF/WAVE file image of the sound, for loaders that read files.
std::vector<uint8_t> EncodeWav(const SynthSound& sound);
