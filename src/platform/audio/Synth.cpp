#include "platform/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

float NoteHz(float midi) {
    return 440.0f * std::exp2((midi - 69.0f) / 12.0f);
}
float Cents(float cents) {
    return std::exp2(cents / 1200.0f);
}

// Oscillator phase in fixed point, one cycle being 2^32: it wraps by itself, exactly and without a branch.
using Phase = uint32_t;
constexpr float CYCLE = 4294967296.0f;

// Any number of cycles, of either sign.
Phase ToPhase(float cycles) {
    return static_cast<Phase>(static_cast<int64_t>(cycles * CYCLE));
}
// Through a signed integer, which converts to float in vector registers, unlike an unsigned one.
float ToCycles(Phase phase) {
    return static_cast<float>(static_cast<int32_t>(phase >> 1)) * (2.0f / CYCLE);
}

// A sample rate, and what seconds and hertz come to at it.
struct Rate {
    size_t Frames(double seconds) const { return static_cast<size_t>(std::lround(seconds * hz)); }
    // The phase an oscillator at `frequency` advances by each frame.
    Phase Step(float frequency) const { return ToPhase(frequency / hz); }
    // The per-frame factor of an exponential decay that falls to 1/e in `seconds`.
    float Decay(float seconds) const { return std::exp(-1.0f / (seconds * hz)); }
    float hz;
};

constexpr Rate CLIP_RATE{44100.0f};  // crisp onsets
// Nothing in the music reaches past 11 kHz, and half the frames take half the time to make.
constexpr Rate MUSIC_RATE{22050.0f};

// One cycle of a sine read with linear interpolation: the music takes millions of oscillator samples and
// std::sin would dominate the time it takes to make.
class SineTable {
public:
    SineTable() {
        for (int i = 0; i <= SIZE; ++i) _values[i] = std::sin(TWO_PI * static_cast<float>(i) / SIZE);
    }

    float operator()(Phase phase) const {
        const Phase index = phase >> FRACTION_BITS;
        const float fraction =
            static_cast<float>(static_cast<int32_t>(phase & FRACTION_MASK)) / (1 << FRACTION_BITS);
        return _values[index] + (_values[index + 1] - _values[index]) * fraction;
    }

private:
    static constexpr int INDEX_BITS = 12;
    static constexpr int SIZE = 1 << INDEX_BITS;
    static constexpr int FRACTION_BITS = 32 - INDEX_BITS;
    static constexpr Phase FRACTION_MASK = (Phase{1} << FRACTION_BITS) - 1;
    std::array<float, SIZE + 1> _values{};
};

const SineTable& Sine() {
    static const SineTable table;
    return table;
}

// Half a cosine from 0 at x <= 0 to 1 at x >= 1: fades without corners, so without clicks.
float SmoothStep(float x) {
    return 0.5f - 0.5f * Sine()(ToPhase(0.25f + 0.5f * std::clamp(x, 0.0f, 1.0f)));
}

// A voice's edges: a smooth rise over its first frames and a smooth fall to silence over its last.
void Shape(std::vector<float>& voice, size_t rise, size_t fall) {
    rise = std::min(rise, voice.size());
    fall = std::min(fall, voice.size());
    for (size_t i = 0; i < rise; ++i)
        voice[i] *= SmoothStep(static_cast<float>(i) / static_cast<float>(rise));
    const size_t fallStart = voice.size() - fall;
    for (size_t i = 0; i < fall; ++i)
        voice[fallStart + i] *= SmoothStep(static_cast<float>(fall - 1 - i) / static_cast<float>(fall));
}

// A float stereo mix. A looping mix wraps what is added past its end onto its start, so the tails of the
// last notes ring on into the next pass of the loop.
struct Mix {
    Mix(Rate rate_, size_t frames, bool loops_) : rate(rate_), left(frames), right(frames), loops(loops_) {}
    size_t Frames() const { return left.size(); }

    // pan from -1 (left) to 1 (right), at equal power
    void Add(size_t start, const std::vector<float>& voice, float pan, float gain) {
        const float angle = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
        const float toLeft = gain * std::cos(angle);
        const float toRight = gain * std::sin(angle);
        ForEachRun(start, voice.size(), [&](size_t at, size_t from, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                left[at + i] += voice[from + i] * toLeft;
                right[at + i] += voice[from + i] * toRight;
            }
        });
    }

    void Add(size_t start, const Mix& other, float gain) {
        ForEachRun(start, other.Frames(), [&](size_t at, size_t from, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                left[at + i] += other.left[from + i] * gain;
                right[at + i] += other.right[from + i] * gain;
            }
        });
    }

    // Calls lay(at, from, count) for each run of this mix's frames that `length` frames laid in from
    // `start` cover: on a loop as many runs as it takes to wrap, else one run cut at the end.
    template <class Lay>
    void ForEachRun(size_t start, size_t length, Lay lay) const {
        if (Frames() == 0 || (!loops && start >= Frames())) return;
        size_t from = 0, at = start % Frames();
        while (from < length) {
            const size_t count = std::min(length - from, Frames() - at);
            lay(at, from, count);
            if (!loops) return;
            from += count;
            at = 0;
        }
    }

    Rate rate;
    std::vector<float> left, right;
    bool loops;
};

// Runs a stateful stereo effect over the mix in place. On a loop it first runs once without writing, so the
// state it starts the written pass with is the state the loop's end leaves: its tail wraps like the notes'.
template <class Effect>
void Apply(Mix& mix, Effect& effect) {
    if (mix.loops) {
        for (size_t i = 0; i < mix.Frames(); ++i) {
            float left = mix.left[i], right = mix.right[i];
            effect(left, right);
        }
    }
    for (size_t i = 0; i < mix.Frames(); ++i) effect(mix.left[i], mix.right[i]);
}

// Brings a clip's last `seconds` smoothly down to silence.
void FadeOut(Mix& mix, float seconds) {
    const size_t fall = std::min(mix.rate.Frames(seconds), mix.Frames());
    const size_t start = mix.Frames() - fall;
    for (size_t i = 0; i < fall; ++i) {
        const float gain = SmoothStep(static_cast<float>(fall - 1 - i) / static_cast<float>(fall));
        mix.left[start + i] *= gain;
        mix.right[start + i] *= gain;
    }
}

// Inline, unlike std::lround, which is a library call per sample.
int16_t Round(float sample) {
    return static_cast<int16_t>(sample + (sample < 0.0f ? -0.5f : 0.5f));
}

// Scales the mix so that its loudest sample sits at `peak` of full scale, and rounds it to 16 bits.
SynthSound Finish(const Mix& mix, float peak) {
    float loudest = 0.0f;
    for (size_t i = 0; i < mix.Frames(); ++i)
        loudest = std::max({loudest, std::abs(mix.left[i]), std::abs(mix.right[i])});
    const float gain = loudest > 0.0f ? peak * 32767.0f / loudest : 0.0f;
    SynthSound sound;
    sound.sampleRate = static_cast<int>(mix.rate.hz);
    sound.loops = mix.loops;
    sound.samples.resize(mix.Frames() * Synth::CHANNELS);
    for (size_t i = 0; i < mix.Frames(); ++i) {
        sound.samples[2 * i] = Round(mix.left[i] * gain);
        sound.samples[2 * i + 1] = Round(mix.right[i] * gain);
    }
    return sound;
}

// A resonant two-pole low-pass (the audio-EQ-cookbook biquad); its cut-off may move while it runs.
class LowPass {
public:
    LowPass(Rate rate, float hz, float resonance) : _rate(rate) { Tune(hz, resonance); }

    void Tune(float hz, float resonance) {
        const float w = TWO_PI * hz / _rate.hz;
        const float cosW = std::cos(w);
        const float alpha = std::sin(w) / (2.0f * resonance);
        const float a0 = 1.0f + alpha;
        _b0 = (1.0f - cosW) / 2.0f / a0;
        _b1 = (1.0f - cosW) / a0;
        _a1 = -2.0f * cosW / a0;
        _a2 = (1.0f - alpha) / a0;
    }

    float operator()(float x) {
        const float y = _b0 * x + _z1;
        _z1 = _b1 * x - _a1 * y + _z2;
        _z2 = _b0 * x - _a2 * y;
        return y;
    }

private:
    Rate _rate;
    float _b0 = 0, _b1 = 0, _a1 = 0, _a2 = 0;
    float _z1 = 0, _z2 = 0;
};

struct StereoLowPass {
    void operator()(float& l, float& r) {
        l = left(l);
        r = right(r);
    }
    LowPass left, right;
};

// A ping-pong echo whose repeats darken as they fade.
class Echo {
public:
    Echo(size_t delayFrames, float feedback, float wet)
        : _left(delayFrames), _right(delayFrames), _feedback(feedback), _wet(wet) {}

    void operator()(float& left, float& right) {
        const float fromLeft = _left[_at];
        const float fromRight = _right[_at];
        _darkened += DARKENING * (fromRight - _darkened);
        _left[_at] = 0.5f * (left + right) + _feedback * _darkened;
        _right[_at] = _feedback * fromLeft;
        left += _wet * fromLeft;
        right += _wet * fromRight;
        if (++_at == _left.size()) _at = 0;
    }

private:
    static constexpr float DARKENING = 0.35f;  // a one-pole low-pass on each round trip
    std::vector<float> _left, _right;
    float _feedback, _wet;
    float _darkened = 0.0f;
    size_t _at = 0;
};

// max(x, 0) without a comparison, which (trapping on NaN) would keep a loop from vectorising.
float Positive(float x) {
    return 0.5f * (x + std::abs(x));
}

// A band-limited sawtooth (polyBLEP): within a step of the jump the corners are rounded off, where a
// naive one would alias. Without branches, so that a loop of it vectorises.
float Saw(Phase at, float stepsPerCycle) {
    const float phase = ToCycles(at);
    const float afterJump = Positive(1.0f - phase * stepsPerCycle);
    const float beforeJump = Positive(1.0f - (1.0f - phase) * stepsPerCycle);
    return 2.0f * phase - 1.0f + afterJump * afterJump - beforeJump * beforeJump;
}

// ---- Voices: one note each, in a mono buffer.

// A two-operator FM pluck: the modulation index falls faster than the level, so the note starts bright
// and mellows as it rings.
struct PluckTone {
    float ratio;       // modulator over carrier frequency
    float brightness;  // modulation index at the onset, in radians
    float mellowing;   // seconds for the index to fall to 1/e
    float ring;        // seconds for the level to fall to 1/e
};

constexpr float PLUCK_RISE = 0.003f;
constexpr float VOICE_FALL = 0.06f;

void Pluck(std::vector<float>& voice, Rate rate, size_t frames, float hz, const PluckTone& tone) {
    const SineTable& sine = Sine();
    voice.resize(frames);
    const Phase step = rate.Step(hz);
    const Phase modulatorStep = rate.Step(hz * tone.ratio);
    const float levelFactor = rate.Decay(tone.ring);
    const float indexFactor = rate.Decay(tone.mellowing);
    Phase phase = 0, modulatorPhase = 0;
    float level = 1.0f, index = tone.brightness / TWO_PI;
    for (float& sample : voice) {
        sample = level * sine(phase + ToPhase(index * sine(modulatorPhase)));
        phase += step;
        modulatorPhase += modulatorStep;
        level *= levelFactor;
        index *= indexFactor;
    }
    Shape(voice, rate.Frames(PLUCK_RISE), rate.Frames(VOICE_FALL));
}

// Adds a steady sawtooth to what is in `voice`.
void AddSaw(std::vector<float>& voice, Phase step, Phase start) {
    const float stepsPerCycle = 1.0f / ToCycles(step);
    Phase phase = start;
    for (float& sample : voice) {
        sample += Saw(phase, stepsPerCycle);
        phase += step;
    }
}

// A round bass: a sine with a little of its second and third harmonics, so that it carries on small
// speakers.
void BassTone(std::vector<float>& voice, Rate rate, size_t frames, float hz) {
    const SineTable& sine = Sine();
    voice.resize(frames);
    const Phase step = rate.Step(hz);
    const float levelFactor = rate.Decay(0.9f);
    Phase phase = 0;
    float level = 1.0f;
    for (float& sample : voice) {
        sample = level * (sine(phase) + 0.3f * sine(2 * phase) + 0.1f * sine(3 * phase));
        phase += step;
        level *= levelFactor;
    }
    Shape(voice, rate.Frames(0.008), rate.Frames(VOICE_FALL));
}

// ---- Effect clips. Their levels leave room for a few to overlap the music without clipping.

constexpr float CLIP_PEAK = 0.5f;
constexpr float POP_PEAK = 0.35f;  // it plays many times a second while items fall
constexpr float MUSIC_PEAK = 0.25f;

// A soft, short "bloop": a sine whose pitch drops an octave in a few milliseconds.
SynthSound ItemAbsorbed() {
    const SineTable& sine = Sine();
    const Rate rate = CLIP_RATE;
    std::vector<float> voice(rate.Frames(0.12));
    const float levelFactor = rate.Decay(0.03f);
    const float overtoneFactor = rate.Decay(0.01f);
    const float dropFactor = rate.Decay(0.012f);
    Phase phase = 0;
    float level = 1.0f, overtone = 0.3f, drop = 1.0f;
    for (float& sample : voice) {
        sample = level * (sine(phase) + overtone * sine(2 * phase));
        phase += rate.Step(440.0f * (1.0f + drop));
        level *= levelFactor;
        overtone *= overtoneFactor;
        drop *= dropFactor;
    }
    Shape(voice, rate.Frames(0.0015), rate.Frames(0.03));
    Mix mix(rate, voice.size(), false);
    mix.Add(0, voice, 0.0f, 1.0f);
    return Finish(mix, POP_PEAK);
}

// A sad trombone-like "wah": a pair of detuned saws sliding down a fifth through a low-pass that opens
// and closes, with a vibrato coming in as it fades.
SynthSound GameOver() {
    constexpr float SECONDS = 0.8f;
    constexpr float FROM_NOTE = 62.0f, TO_NOTE = 55.0f;
    constexpr size_t RETUNE_FRAMES = 32;
    const Rate rate = CLIP_RATE;
    std::vector<float> voice(rate.Frames(SECONDS));
    LowPass wah(rate, 400.0f, 4.0f);
    Phase phases[2] = {0, ToPhase(0.5f)};
    for (size_t i = 0; i < voice.size(); ++i) {
        const float t = static_cast<float>(i) / rate.hz;
        const float vibrato = 0.3f * SmoothStep((t - 0.3f) / 0.3f) * Sine()(ToPhase(5.5f * t));
        const float hz = NoteHz(FROM_NOTE + (TO_NOTE - FROM_NOTE) * SmoothStep(t / SECONDS) + vibrato);
        if (i % RETUNE_FRAMES == 0)
            wah.Tune(350.0f + 1800.0f * SmoothStep(t / 0.12f) * std::exp(-std::max(0.0f, t - 0.12f) / 0.3f),
                     4.0f);
        float sum = 0.0f;
        for (int copy = 0; copy < 2; ++copy) {
            const Phase step = rate.Step(hz * Cents(copy == 0 ? -6.0f : 6.0f));
            sum += Saw(phases[copy], 1.0f / ToCycles(step));
            phases[copy] += step;
        }
        voice[i] = wah(sum);
    }
    Shape(voice, rate.Frames(0.025), rate.Frames(0.3));
    Mix mix(rate, voice.size(), false);
    mix.Add(0, voice, 0.0f, 1.0f);
    return Finish(mix, CLIP_PEAK);
}

// A bright rising arpeggio spread across the stereo field, landing on a ringing chord with a bell on top.
SynthSound GameWin() {
    constexpr PluckTone BRIGHT{1.0f, 2.6f, 0.12f, 0.35f};
    constexpr PluckTone BELL{3.5f, 0.8f, 0.2f, 0.3f};
    constexpr std::array<float, 4> ARPEGGIO{72, 76, 79, 84};
    constexpr std::array<float, 3> CHORD{84, 88, 91};
    constexpr float NOTE_GAP = 0.085f, CHORD_AT = 0.38f;
    // The chord is strummed: six bright onsets at once would make one harsh spike.
    constexpr float STRUM = 0.01f;
    const Rate rate = CLIP_RATE;
    Mix mix(rate, rate.Frames(1.2), false);
    std::vector<float> voice;
    for (size_t i = 0; i < ARPEGGIO.size(); ++i) {
        const size_t start = rate.Frames(NOTE_GAP * static_cast<float>(i));
        Pluck(voice, rate, mix.Frames() - start, NoteHz(ARPEGGIO[i]), BRIGHT);
        mix.Add(start, voice, -0.45f + 0.3f * static_cast<float>(i), 0.8f);
    }
    size_t start = rate.Frames(CHORD_AT);
    for (float note : CHORD) {
        for (float side : {-1.0f, 1.0f}) {
            Pluck(voice, rate, mix.Frames() - start, NoteHz(note) * Cents(5.0f * side), BRIGHT);
            mix.Add(start, voice, 0.5f * side, 0.5f);
            start += rate.Frames(STRUM);
        }
    }
    Pluck(voice, rate, mix.Frames() - start, NoteHz(CHORD.back() + 5.0f), BELL);
    mix.Add(start, voice, 0.0f, 0.35f);
    FadeOut(mix, 0.3f);
    return Finish(mix, CLIP_PEAK);
}

// ---- Music: a chord a bar on a filtered saw pad, a bass pattern repeated every bar and a plucked melody
// through an echo, all in one seamless loop.

struct BassNote {
    float beat;    // from the start of the bar
    float beats;   // how long it is held
    int interval;  // semitones above the bar's root
};

struct MelodyNote {
    float beat;  // from the start of the loop; a pluck rings on by itself
    int pitch;   // MIDI note
};

struct Bar {
    std::array<int, 4> chord;  // MIDI notes of the pad
    int root;                  // MIDI note of the bass
};

struct Score {
    float bpm;
    std::span<const Bar> bars;  // four beats each
    std::span<const BassNote> bassPattern;
    std::span<const MelodyNote> melody;
    float padCutoff;  // Hz
    PluckTone lead;
    float echoBeats;
};

constexpr float PAD_RISE = 0.35f;
constexpr float PAD_FALL = 0.9f;  // after the bar, overlapping the next chord's rise
constexpr float PAD_DETUNE = 7.0f;
constexpr float LEAD_DETUNE = 4.0f;
constexpr float LEAD_SPAN = 2.5f;  // in ring times: long enough to fade out by itself
constexpr float PAD_LEVEL = 0.08f, BASS_LEVEL = 0.25f, LEAD_LEVEL = 0.3f;

// A chord on the pad, held until its last PAD_FALL seconds, darkened by a low-pass: each note is a saw on
// either side, detuned apart, so the two beat slowly against each other across the stereo field. `pad`
// is overwritten rather than made anew: fresh memory costs more than filling it.
void PadChord(Mix& pad, const std::array<int, 4>& chord, float cutoff) {
    const Rate rate = pad.rate;
    for (float side : {-1.0f, 1.0f}) {
        std::vector<float>& channel = side < 0 ? pad.left : pad.right;
        std::ranges::fill(channel, 0.0f);
        for (int pitch : chord)
            AddSaw(channel, rate.Step(NoteHz(static_cast<float>(pitch)) * Cents(PAD_DETUNE * side)),
                   ToPhase(side < 0 ? 0.0f : 0.5f));
        Shape(channel, rate.Frames(PAD_RISE), rate.Frames(PAD_FALL));
    }
    StereoLowPass filter{LowPass(rate, cutoff, 0.7f), LowPass(rate, cutoff, 0.7f)};
    Apply(pad, filter);
}

// A loop repeats itself, so each distinct chord and note is made once and laid in wherever it sounds.
SynthSound Play(const Score& score) {
    const Rate rate = MUSIC_RATE;
    const double beatFrames = 60.0 / score.bpm * rate.hz;
    const auto frameAt = [&](float beat) { return static_cast<size_t>(std::lround(beat * beatFrames)); };
    const auto barAt = [&](size_t bar) { return frameAt(4.0f * static_cast<float>(bar)); };
    const std::span<const Bar> bars = score.bars;
    Mix mix(rate, barAt(bars.size()), true);

    Mix chord(rate, barAt(1) + rate.Frames(PAD_FALL), false);
    for (size_t bar = 0; bar < bars.size(); ++bar) {
        if (std::ranges::find(bars, bars[bar].chord, &Bar::chord) != bars.begin() + bar) continue;
        PadChord(chord, bars[bar].chord, score.padCutoff);
        for (size_t later = bar; later < bars.size(); ++later)
            if (bars[later].chord == bars[bar].chord) mix.Add(barAt(later), chord, PAD_LEVEL);
    }

    std::map<std::pair<int, size_t>, std::vector<float>> bassTones;
    for (size_t bar = 0; bar < bars.size(); ++bar) {
        for (const BassNote& note : score.bassPattern) {
            const int pitch = bars[bar].root + note.interval;
            const size_t frames = frameAt(note.beats);
            std::vector<float>& tone = bassTones[{pitch, frames}];
            if (tone.empty()) BassTone(tone, rate, frames, NoteHz(static_cast<float>(pitch)));
            mix.Add(barAt(bar) + frameAt(note.beat), tone, 0.0f, BASS_LEVEL);
        }
    }

    Mix lead(rate, mix.Frames(), true);
    std::map<int, std::array<std::vector<float>, 2>> plucks;
    for (const MelodyNote& note : score.melody) {
        std::array<std::vector<float>, 2>& pair = plucks[note.pitch];
        for (size_t copy = 0; copy < pair.size(); ++copy) {
            const float side = copy == 0 ? -1.0f : 1.0f;
            if (pair[copy].empty())
                Pluck(pair[copy], rate, rate.Frames(LEAD_SPAN * score.lead.ring),
                      NoteHz(static_cast<float>(note.pitch)) * Cents(LEAD_DETUNE * side), score.lead);
            lead.Add(frameAt(note.beat), pair[copy], 0.3f * side, 1.0f);
        }
    }
    Echo echo(frameAt(score.echoBeats), 0.35f, 0.3f);
    Apply(lead, echo);
    mix.Add(0, lead, LEAD_LEVEL);
    return Finish(mix, MUSIC_PEAK);
}

// Bright and bouncy, in C major: C G Am F C G F G, the last bar leading back to the first.
constexpr std::array<Bar, 8> MORNING_BARS{{
    {{55, 60, 64, 67}, 48},
    {{55, 59, 62, 67}, 43},
    {{57, 60, 64, 69}, 45},
    {{57, 60, 65, 69}, 41},
    {{55, 60, 64, 67}, 48},
    {{55, 59, 62, 67}, 43},
    {{57, 60, 65, 69}, 41},
    {{55, 59, 62, 67}, 43},
}};
constexpr std::array<BassNote, 4> MORNING_BASS{
    {{0, 1.5f, 0}, {1.5f, 0.5f, 12}, {2, 1.5f, 7}, {3.5f, 0.5f, 0}}};
constexpr std::array<MelodyNote, 35> MORNING_MELODY{{
    {0, 76},  {1, 79},     {1.5f, 76},  {2, 74},     {3.5f, 72},                // C
    {4, 74},  {5, 71},     {5.5f, 74},  {6, 79},                                // G
    {8, 81},  {9, 79},     {9.5f, 76},  {10, 76},    {11.5f, 74},               // Am
    {12, 72}, {13.5f, 74}, {14, 69},                                            // F
    {16, 67}, {16.5f, 72}, {17, 76},    {17.5f, 79}, {18, 76},    {19.5f, 74},  // C
    {20, 74}, {21, 79},    {22, 81},    {22.5f, 79},                            // G
    {24, 81}, {25, 79},    {25.5f, 77}, {26, 72},                               // F
    {28, 71}, {29, 74},    {30, 79},    {31.5f, 74},                            // G
}};

// Slow and warm, with seventh chords: Fmaj7 Em7 Dm7 Cmaj7, twice.
constexpr std::array<Bar, 8> EVENING_BARS{{
    {{53, 57, 60, 64}, 41},
    {{52, 55, 59, 62}, 40},
    {{50, 53, 57, 60}, 38},
    {{48, 52, 55, 59}, 36},
    {{53, 57, 60, 64}, 41},
    {{52, 55, 59, 62}, 40},
    {{50, 53, 57, 60}, 38},
    {{48, 52, 55, 59}, 36},
}};
constexpr std::array<BassNote, 2> EVENING_BASS{{{0, 3, 0}, {3, 1, 7}}};
constexpr std::array<MelodyNote, 28> EVENING_MELODY{{
    {0, 76},  {1.5f, 74},  {2, 72},                  // Fmaj7
    {4, 71},  {5, 74},     {6, 76},     {7.5f, 74},  // Em7
    {8, 72},  {9, 74},     {10, 77},    {11, 76},    // Dm7
    {12, 76}, {14, 74},    {15, 71},                 // Cmaj7
    {16, 81}, {17, 79},    {17.5f, 76}, {18, 72},    // Fmaj7
    {20, 74}, {21.5f, 76}, {22, 71},                 // Em7
    {24, 69}, {25, 72},    {26, 74},    {27, 77},    // Dm7
    {28, 76}, {31, 67},    {31.5f, 71},              // Cmaj7
}};

SynthSound ThemeMorning() {
    return Play(
        {100.0f, MORNING_BARS, MORNING_BASS, MORNING_MELODY, 1400.0f, {1.0f, 2.2f, 0.15f, 0.45f}, 0.75f});
}

SynthSound ThemeEvening() {
    return Play({84.0f, EVENING_BARS, EVENING_BASS, EVENING_MELODY, 900.0f, {2.0f, 1.3f, 0.25f, 0.6f}, 1.5f});
}

struct Recipe {
    std::string_view name;
    SynthSound (*make)();
};

constexpr std::array<Recipe, 5> RECIPES{{
    {"item_absorbed", ItemAbsorbed},
    {"game_over", GameOver},
    {"game_win", GameWin},
    {"theme_morning", ThemeMorning},
    {"theme_evening", ThemeEvening},
}};

constexpr auto NAMES = [] {
    std::array<std::string_view, RECIPES.size()> names{};
    for (size_t i = 0; i < RECIPES.size(); ++i) names[i] = RECIPES[i].name;
    return names;
}();

// Writes forward through a buffer sized beforehand; integers little-endian, as RIFF is, whatever the machine.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& bytes) : _at(bytes.data()) {}
    void Text(std::string_view text) {
        for (char c : text) *_at++ = static_cast<uint8_t>(c);
    }
    void Integer(uint32_t value, int size) {
        for (int i = 0; i < size; ++i) *_at++ = static_cast<uint8_t>(value >> (8 * i));
    }

private:
    uint8_t* _at;
};

}  // namespace

std::span<const std::string_view> Synth::Names() {
    return NAMES;
}

std::optional<SynthSound> Synth::Make(std::string_view name) {
    for (const Recipe& recipe : RECIPES)
        if (recipe.name == name) return recipe.make();
    return std::nullopt;
}

std::vector<uint8_t> EncodeWav(const SynthSound& sound) {
    constexpr uint32_t BYTES_PER_SAMPLE = sizeof(int16_t);
    const auto dataBytes = static_cast<uint32_t>(sound.samples.size() * BYTES_PER_SAMPLE);
    constexpr uint32_t HEADER_BYTES = 44;
    std::vector<uint8_t> bytes(HEADER_BYTES + dataBytes);
    ByteWriter out(bytes);
    out.Text("RIFF");
    out.Integer(HEADER_BYTES - 8 + dataBytes, 4);
    out.Text("WAVEfmt ");
    out.Integer(16, 4);  // the size of a plain PCM format block
    out.Integer(1, 2);   // PCM
    out.Integer(Synth::CHANNELS, 2);
    out.Integer(static_cast<uint32_t>(sound.sampleRate), 4);
    out.Integer(static_cast<uint32_t>(sound.sampleRate) * Synth::CHANNELS * BYTES_PER_SAMPLE, 4);
    out.Integer(Synth::CHANNELS * BYTES_PER_SAMPLE, 2);
    out.Integer(8 * BYTES_PER_SAMPLE, 2);
    out.Text("data");
    out.Integer(dataBytes, 4);
    for (int16_t sample : sound.samples) out.Integer(static_cast<uint16_t>(sample), 2);
    return bytes;
}
