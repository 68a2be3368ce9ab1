/*
 * Checks the synthesized sounds by measuring their samples, and the WAV encoder by reading its
 * bytes back. Sounds makes the whole set once and shares it; the tests split a sound into its
 * channels with Channel, then apply Peak, Rms or a curvature measure and compare with limits from
 * the EXPECTED table. One-shot clips are held to silent ends, looping ones to a smooth join.
 * Further tests cover repeatability, the names used by the shipped game.json, and the header
 * fields of a tiny hand-made sound.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/Synth.h"
#include "support/ShippedContent.h"

namespace {

// The largest positive 16-bit sample; the limits below are shares of it.
constexpr float FULL_SCALE = 32767.0f;

// Made once for all the tests: the music takes a while in a debug build.
const std::map<std::string_view, SynthSound>& Sounds() {
    // Built on the first call and then shared. The call to value() throws if a listed name cannot
    // be made, so a broken sound fails loudly instead of going missing from the map.
    static const std::map<std::string_view, SynthSound> sounds = [] {
        std::map<std::string_view, SynthSound> made;
        for (std::string_view name : Synth::Names()) made.emplace(name, Synth::Make(name).value());
        return made;
    }();
    return sounds;
}

// Samples are interleaved, so one channel is every CHANNELS-th value starting at its own index:
// with two channels, channel 1 takes samples 1, 3, 5 and so on.
std::vector<int> Channel(const SynthSound& sound, int channel) {
    std::vector<int> samples;
    for (size_t i = static_cast<size_t>(channel); i < sound.samples.size(); i += Synth::CHANNELS)
        samples.push_back(sound.samples[i]);
    return samples;
}

// Sums the squares in double, since a long track adds up far more than a 32-bit integer could
// hold. The span must not be empty, or the mean becomes 0/0.
float Rms(std::span<const int> samples) {
    double sum = 0.0;
    for (int sample : samples) sum += static_cast<double>(sample) * sample;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// Works on int, where the magnitude of -32768 still fits. An empty span gives 0.
int Peak(std::span<const int> samples) {
    int peak = 0;
    for (int sample : samples) peak = std::max(peak, std::abs(sample));
    return peak;
}

struct Expected {
    std::string_view name;
    float minSeconds, maxSeconds;
    bool loops;
    float maxPeak;  // share of full scale: the music stays well below the effects
};

constexpr Expected EXPECTED[] = {
    {"item_absorbed", 0.08f, 0.16f, false, 0.8f}, {"game_over", 0.6f, 1.0f, false, 0.8f},
    {"game_win", 1.0f, 1.4f, false, 0.8f},        {"theme_morning", 16.0f, 24.0f, true, 0.5f},
    {"theme_evening", 16.0f, 24.0f, true, 0.5f},
};

TEST(SynthTest, EachSoundHasItsLengthAndIsAudibleInBothChannelsWithoutClipping) {
    // Equal counts, together with the lookups by name below, tie the table to the synthesizer: a
    // new sound without a row here fails the test.
    ASSERT_EQ(Synth::Names().size(), std::size(EXPECTED));
    for (const Expected& expected : EXPECTED) {
        SCOPED_TRACE(expected.name);
        const SynthSound& sound = Sounds().at(expected.name);
        EXPECT_EQ(sound.loops, expected.loops);
        EXPECT_EQ(sound.samples.size() % Synth::CHANNELS, 0u);
        EXPECT_GE(sound.Seconds(), expected.minSeconds);
        EXPECT_LE(sound.Seconds(), expected.maxSeconds);
        for (int channel = 0; channel < Synth::CHANNELS; ++channel) {
            const std::vector<int> samples = Channel(sound, channel);
            EXPECT_LE(Peak(samples), expected.maxPeak * FULL_SCALE) << "channel " << channel;
            // About 655 of 32767: enough to catch a channel that is silent or nearly so.
            EXPECT_GT(Rms(samples), 0.02f * FULL_SCALE) << "channel " << channel;
        }
    }
}

TEST(SynthTest, ClipsStartInSilenceAndFadeToSilenceSoTheyNeverClick) {
    for (const Expected& expected : EXPECTED) {
        const SynthSound& sound = Sounds().at(expected.name);
        if (sound.loops) continue;
        SCOPED_TRACE(expected.name);
        // Samples per channel in one millisecond; a rate of 22050 would give 22.
        const size_t lastMillisecond = static_cast<size_t>(sound.sampleRate / 1000);
        for (int channel = 0; channel < Synth::CHANNELS; ++channel) {
            const std::vector<int> samples = Channel(sound, channel);
            EXPECT_EQ(samples.front(), 0);
            EXPECT_EQ(samples.back(), 0);
            const std::span<const int> tail(samples.end() - static_cast<long>(lastMillisecond),
                                            samples.end());
            // About 163 of 32767. The last sample being zero is not enough: a loud wave cut off
            // just before it would still click.
            EXPECT_LT(Peak(tail), 0.005f * FULL_SCALE);
        }
    }
}

// The wave bends across the seam no more sharply than it does almost everywhere inside the loop: a note
// cut at the end, or one starting from nothing at the start, would show as a kink.
TEST(SynthTest, MusicRunsOnFromItsLastSampleIntoItsFirst) {
    for (const Expected& expected : EXPECTED) {
        const SynthSound& sound = Sounds().at(expected.name);
        if (!sound.loops) continue;
        SCOPED_TRACE(expected.name);
        for (int channel = 0; channel < Synth::CHANNELS; ++channel) {
            const std::vector<int> samples = Channel(sound, channel);
            const size_t count = samples.size();
            // Adding count before taking 1 away keeps the unsigned index from wrapping below zero
            // at i = 0, where the neighbours are samples 1 and count - 1. A straight line bends by
            // 0; the values 0, 100, 0 bend by 200.
            const auto bend = [&](size_t i) {  // the second difference at i, around the loop
                return std::abs(samples[(i + 1) % count] - 2 * samples[i] + samples[(i + count - 1) % count]);
            };
            std::vector<int> inside;
            // Leaves out the first and last sample, whose bends span the seam, so the yardstick
            // comes from inside the loop alone.
            for (size_t i = 1; i + 1 < count; ++i) inside.push_back(bend(i));
            // The position of the 99th percentile: of 1000 bends, index 990. nth_element puts the
            // right value there without a full sort, and using it instead of the maximum keeps a
            // few sharp note attacks from hiding a bad seam.
            const auto usual = inside.begin() + static_cast<long>(inside.size() * 99 / 100);
            std::ranges::nth_element(inside, usual);
            // Two bends touch the seam, one centred on the last sample and one on the first, so
            // both are checked.
            EXPECT_LE(bend(count - 1), *usual) << "channel " << channel;
            EXPECT_LE(bend(0), *usual) << "channel " << channel;
        }
    }
}

TEST(SynthTest, MakesTheSameSamplesEveryTime) {
    for (std::string_view name : Synth::Names()) {
        // A second synthesis compared with the shared one, so state left over from making other
        // sounds would show up as a difference.
        const std::optional<SynthSound> again = Synth::Make(name);
        ASSERT_TRUE(again.has_value()) << name;
        EXPECT_EQ(again->samples, Sounds().at(name).samples) << name;
        EXPECT_EQ(again->sampleRate, Sounds().at(name).sampleRate) << name;
    }
}

TEST(SynthTest, KnowsEverySoundTheShippedContentNamesAndMakesNothingForOtherNames) {
    std::ifstream file(ShippedContentDir() / "game.json");
    ASSERT_TRUE(file.is_open());
    const nlohmann::json audio = nlohmann::json::parse(file).at("audio");
    std::vector<std::string> names = audio.at("musicTracks").get<std::vector<std::string>>();
    for (const char* key : {"itemAbsorbedClip", "gameOverClip", "gameWinClip"})
        names.push_back(audio.at(key).get<std::string>());
    for (const std::string& name : names)
        EXPECT_NE(std::ranges::find(Synth::Names(), name), Synth::Names().end()) << name;
    EXPECT_FALSE(Synth::Make("no_such_sound").has_value());
    EXPECT_FALSE(Synth::Make("").has_value());
}

// Puts the lowest byte first: the bytes 0x2C, 0x01 read as 0x2C + 0x100 = 300. Reading past the
// end throws through at().
uint32_t ReadInteger(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes.at(at + i)) << (8 * i);
    return value;
}

TEST(SynthTest, WavImageIsLittleEndianStereoPcmAtTheSoundsRate) {
    // Four samples are two stereo frames, or 8 bytes of data after a 44-byte header. The negative
    // values and the lowest 16-bit one test the sign handling.
    const SynthSound sound{{1, -2, 300, -32768}, 22050, false};
    const std::vector<uint8_t> wav = EncodeWav(sound);
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 52 - 8 = 44.
    EXPECT_EQ(ReadInteger(wav, 4, 4), 36u + 8u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(ReadInteger(wav, 16, 4), 16u);
    EXPECT_EQ(ReadInteger(wav, 20, 2), 1u);  // PCM
    EXPECT_EQ(ReadInteger(wav, 22, 2), 2u);
    EXPECT_EQ(ReadInteger(wav, 24, 4), 22050u);
    // Bytes per second: the rate times 4, two channels of two bytes each.
    EXPECT_EQ(ReadInteger(wav, 28, 4), 22050u * 4u);
    EXPECT_EQ(ReadInteger(wav, 32, 2), 4u);
    EXPECT_EQ(ReadInteger(wav, 34, 2), 16u);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(ReadInteger(wav, 40, 4), 8u);
    EXPECT_EQ(ReadInteger(wav, 44, 2), 1u);
    // -2 in 16-bit two's complement.
    EXPECT_EQ(ReadInteger(wav, 46, 2), 0xFFFEu);
    EXPECT_EQ(ReadInteger(wav, 48, 2), 300u);
    EXPECT_EQ(ReadInteger(wav, 50, 2), 0x8000u);
}

}  // namespace
