#include "platform/audio/sdl/SdlMixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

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
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        for (auto& [name, track] : tracks) Mix_FreeMusic(track.music);
        for (auto& [name, chunk] : clips) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Load(std::string_view name, const SynthSound& sound) {
        std::vector<uint8_t> wav = EncodeWav(sound);
        SDL_RWops* bytes = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        if (sound.loops) {
            if (Mix_Music* music = Mix_LoadMUS_RW(bytes, 1)) {
                tracks.emplace(name, Track{std::move(wav), music});
                return;
            }
        } else if (Mix_Chunk* chunk = Mix_LoadWAV_RW(bytes, 1)) {  // a copy in the device's format
            clips.emplace(name, chunk);
            return;
        }
        Debug::LogWarning("Audio: could not load " + Quoted(name) + " (" + Mix_GetError() + ")");
    }

    std::map<std::string, Mix_Chunk*, std::less<>> clips;
    std::map<std::string, Track, std::less<>> tracks;
};

SdlMixerBackend::SdlMixerBackend() : _opening(std::async(std::launch::async, &SdlMixerBackend::OpenDevice)) {}

// On the opening thread; the main thread calls SDL's audio only once this has returned.
std::unique_ptr<SdlMixerBackend::Device> SdlMixerBackend::OpenDevice() {
    snd_lib_error_set_handler(&IgnoreAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogSilent(SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(DEVICE_RATE, AUDIO_S16SYS, Synth::CHANNELS, DEVICE_CHUNK_FRAMES) != 0) {
        const std::string error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        LogSilent(error);
        return nullptr;
    }
    auto device = std::make_unique<Device>();
    Mix_AllocateChannels(SOUND_CHANNELS);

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
    Settle(true);
    return _device != nullptr;
}

bool SdlMixerBackend::Settle(bool wait) {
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
        Mix_Pause(-1);
        Mix_PauseMusic();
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
        Mix_HaltMusic();
        WarnUnknown(track);
        return;
    }
    Mix_VolumeMusic(ToMixVolume(volume));
    // SDL_mixer fades relative to the music volume, so a volume set during the fade still holds.
    if (Mix_FadeInMusic(found->second.music, -1, MUSIC_FADE_IN_MS) != 0)
        Debug::LogWarning("Audio: could not play " + Quoted(track) + " (" + Mix_GetError() + ")");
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
    int channel = Mix_GroupAvailable(-1);
    if (channel == -1) channel = Mix_GroupOldest(-1);
    if (channel == -1) return;
    Mix_Volume(channel, ToMixVolume(volume));
    Mix_PlayChannel(channel, found->second, 0);
}

void SdlMixerBackend::SetMusicVolume(float volume) {
    if (!Settle(false)) {
        _pendingMusicVolume = volume;
        return;
    }
    if (_device != nullptr) Mix_VolumeMusic(ToMixVolume(volume));
}

void SdlMixerBackend::SetPaused(bool paused) {
    const bool settled = Settle(false);
    if (paused == _paused) return;
    _paused = paused;
    if (!settled || _device == nullptr) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

// Once per name: the item sound may be asked for many times a second.
void SdlMixerBackend::WarnUnknown(std::string_view name) {
    if (_unknown.contains(name)) return;
    _unknown.emplace(name);
    Debug::LogWarning("Audio: no sound named " + Quoted(name) + "; it stays silent");
}
