#include "platform/audio/sdl/SdlMixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <vector>

#include "platform/audio/Synth.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Math.h"

namespace {

constexpr int DEVICE_RATE = 44100;
constexpr int DEVICE_CHUNK_FRAMES = 1024;  // about 23 ms: prompt enough, and no underruns
constexpr int SOUND_CHANNELS = 16;         // the item sound overlapping itself, and a jingle
constexpr int MUSIC_FADE_IN_MS = 300;      // a loop starts in the middle of its notes

int ToMixVolume(float volume) {
    return static_cast<int>(std::lround(Mathf::Clamp01(volume) * MIX_MAX_VOLUME));
}

std::string Quoted(std::string_view name) {
    std::string quoted(1, '"');
    quoted.append(name).push_back('"');
    return quoted;
}

void LogSilent(std::string_view reason) {
    Debug::LogWarning("Audio: no sound device (" + std::string(reason) + "); the game is silent");
}

// ALSA writes every step of a failed device search to stderr; the one line above says all a player needs.
void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}

// SDL_mixer, with the dozen-odd libraries it brings (synthesisers, decoders, sound servers), is loaded by
// the opening thread, not with the program, which then starts that much sooner. Its functions are called
// through these, named as in SDL_mixer without the Mix_.
// clang-format off
#define SINKHOLE_MIXER_FUNCTIONS(X)                                                                      \
    X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(LoadWAV_RW) X(LoadMUS_RW) X(FreeChunk) X(FreeMusic) \
    X(PlayChannel) X(FadeInMusic) X(HaltChannel) X(HaltMusic) X(Volume) X(VolumeMusic) X(Pause) X(Resume) \
    X(PauseMusic) X(ResumeMusic) X(GroupAvailable) X(GroupOldest)
// clang-format on

namespace mix {
#define SINKHOLE_MIXER_POINTER(name) decltype(&::Mix_##name) name = nullptr;
SINKHOLE_MIXER_FUNCTIONS(SINKHOLE_MIXER_POINTER)
#undef SINKHOLE_MIXER_POINTER
}  // namespace mix

constexpr const char* MIXER_LIBRARY = "libSDL2_mixer-2.0.so.0";

// Fills the pointers above, once a run; empty when they are all there, else why not. The library stays
// loaded for the rest of the run: its sound servers' threads may outlive the mixer.
const std::string& LoadMixer() {
    static const std::string failure = [] {
        void* library = dlopen(MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return std::string("cannot load SDL_mixer: ") + dlerror();
        std::string missing;
#define SINKHOLE_MIXER_LOAD(name)                                                    \
    mix::name = reinterpret_cast<decltype(mix::name)>(dlsym(library, "Mix_" #name)); \
    if (mix::name == nullptr) missing += " Mix_" #name;
        SINKHOLE_MIXER_FUNCTIONS(SINKHOLE_MIXER_LOAD)
#undef SINKHOLE_MIXER_LOAD
        return missing.empty() ? missing : std::string(MIXER_LIBRARY) + " lacks" + missing;
    }();
    return failure;
}

}  // namespace

// Exists while the mixer is open; destroying it frees the sounds and closes the device.
struct SdlMixerBackend::Device {
    struct Track {
        std::vector<uint8_t> wav;  // SDL_mixer streams music from these bytes while it plays
        Mix_Music* music = nullptr;
    };

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() {
        mix::HaltMusic();
        mix::HaltChannel(-1);
        for (auto& [name, track] : tracks) mix::FreeMusic(track.music);
        for (auto& [name, chunk] : clips) mix::FreeChunk(chunk);
        mix::CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Load(std::string_view name, const SynthSound& sound) {
        std::vector<uint8_t> wav = EncodeWav(sound);
        SDL_RWops* bytes = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        if (sound.loops) {
            if (Mix_Music* music = mix::LoadMUS_RW(bytes, 1)) {
                tracks.emplace(name, Track{std::move(wav), music});
                return;
            }
        } else if (Mix_Chunk* chunk = mix::LoadWAV_RW(bytes, 1)) {  // a copy in the device's format
            clips.emplace(name, chunk);
            return;
        }
        Debug::LogWarning("Audio: could not load " + Quoted(name) + " (" + SDL_GetError() + ")");
    }

    std::map<std::string, Mix_Chunk*, std::less<>> clips;
    std::map<std::string, Track, std::less<>> tracks;
};

SdlMixerBackend::SdlMixerBackend() = default;

void SdlMixerBackend::Open() {
    if (_openingStarted) return;
    _openingStarted = true;
    _opening = std::async(std::launch::async, &SdlMixerBackend::OpenDevice);
}

// On the opening thread; the main thread calls SDL's audio only once this has returned.
std::unique_ptr<SdlMixerBackend::Device> SdlMixerBackend::OpenDevice() {
    snd_lib_error_set_handler(&IgnoreAlsa);
    if (const std::string& failure = LoadMixer(); !failure.empty()) {
        LogSilent(failure);
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogSilent(SDL_GetError());
        return nullptr;
    }
    if (mix::OpenAudio(DEVICE_RATE, AUDIO_S16SYS, Synth::CHANNELS, DEVICE_CHUNK_FRAMES) != 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        LogSilent(error);
        return nullptr;
    }
    auto device = std::make_unique<Device>();
    mix::AllocateChannels(SOUND_CHANNELS);

    // The sounds are plain computation, each made on a thread of its own where one can be had (std::async
    // falls back to making it here); SDL is called from this thread only while it opens.
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::future<std::optional<SynthSound>>> making;
    for (std::string_view name : Synth::Names()) making.push_back(std::async(Synth::Make, name));
    for (size_t i = 0; i < making.size(); ++i)
        if (std::optional<SynthSound> sound = making[i].get()) device->Load(Synth::Names()[i], *sound);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const char* driver = SDL_GetCurrentAudioDriver();
    Debug::Log("Audio: SDL_mixer on " + Quoted(driver != nullptr ? driver : "?") + ", " +
               std::to_string(device->clips.size() + device->tracks.size()) + " sounds made in " +
               std::to_string(took.count()) + " ms");
    return device;
}

SdlMixerBackend::~SdlMixerBackend() {
    // The device closes here, on the thread that made the backend.
    if (_opening.valid()) _device = _opening.get();
}

bool SdlMixerBackend::IsOpen() {
    Open();
    Settle(true);
    return _device != nullptr;
}

bool SdlMixerBackend::Settle(bool wait) {
    if (!_openingStarted) return false;
    if (!_opening.valid()) return true;
    if (!wait && _opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    _device = _opening.get();
    if (_device == nullptr) return true;
    if (_pendingTrack)
        PlayMusic(*_pendingTrack, _pendingMusicVolume.value_or(1.0f));
    else if (_pendingMusicVolume)
        SetMusicVolume(*_pendingMusicVolume);
    _pendingTrack.reset();
    _pendingMusicVolume.reset();
    if (_paused) {
        mix::Pause(-1);
        mix::PauseMusic();
    }
    return true;
}

void SdlMixerBackend::PlayMusic(std::string_view track, float volume) {
    if (!Settle(false)) {
        _pendingTrack = std::string(track);
        _pendingMusicVolume = volume;
        return;
    }
    if (_device == nullptr) return;
    const auto found = _device->tracks.find(track);
    if (found == _device->tracks.end()) {
        mix::HaltMusic();
        WarnUnknown(track);
        return;
    }
    mix::VolumeMusic(ToMixVolume(volume));
    // SDL_mixer fades relative to the music volume, so a volume set during the fade still holds.
    if (mix::FadeInMusic(found->second.music, -1, MUSIC_FADE_IN_MS) != 0)
        Debug::LogWarning("Audio: could not play " + Quoted(track) + " (" + SDL_GetError() + ")");
}

void SdlMixerBackend::PlaySound(std::string_view clip, float volume) {
    if (!Settle(false) || _device == nullptr) return;
    const auto found = _device->clips.find(clip);
    if (found == _device->clips.end()) {
        WarnUnknown(clip);
        return;
    }
    // The channel's volume is set before the clip starts on it, so no part of it plays at another's.
    // With every channel busy, the oldest sound gives way.
    int channel = mix::GroupAvailable(-1);
    if (channel == -1) channel = mix::GroupOldest(-1);
    if (channel == -1) return;
    mix::Volume(channel, ToMixVolume(volume));
    mix::PlayChannel(channel, found->second, 0);
}

void SdlMixerBackend::SetMusicVolume(float volume) {
    if (!Settle(false)) {
        _pendingMusicVolume = volume;
        return;
    }
    if (_device != nullptr) mix::VolumeMusic(ToMixVolume(volume));
}

void SdlMixerBackend::SetPaused(bool paused) {
    const bool settled = Settle(false);
    if (paused == _paused) return;
    _paused = paused;
    if (!settled || _device == nullptr) return;
    if (paused) {
        mix::Pause(-1);
        mix::PauseMusic();
    } else {
        mix::Resume(-1);
        mix::ResumeMusic();
    }
}

// Once per name: the item sound may be asked for many times a second.
void SdlMixerBackend::WarnUnknown(std::string_view name) {
    if (_unknown.contains(name)) return;
    _unknown.emplace(name);
    Debug::LogWarning("Audio: no sound named " + Quoted(name) + "; it stays silent");
}
