/*
 * Joins process-wide state (backend, track list, pause flag) with volumes read from GameSettings
 * at each use, and passes the result to the backend. Since no volume is cached here, the next
 * sound follows the stored value, while a track already playing is adjusted through
 * SetMusicVolume.
 */
#include "platform/framework/Audio.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/storage/GameSettings.h"

namespace {

constexpr std::string_view SOUND_KEY = "sound";
constexpr std::string_view MUSIC_KEY = "music";

AudioBackend* g_backend = nullptr;
std::vector<std::string> g_tracks;
bool g_paused = false;

}  // namespace

void Audio::SetBackend(AudioBackend* backend) {
    g_backend = backend;
}

void Audio::SetMusicTracks(std::vector<std::string> tracks) {
    g_tracks = std::move(tracks);
}

void Audio::PlayRandomMusic() {
    if (g_tracks.empty()) {
        Debug::LogWarning("Audio: no music tracks to play");
        return;
    }
    // The upper bound is exclusive, so three tracks give index 0, 1 or 2.
    const std::string& track =
        g_tracks[static_cast<size_t>(Random::Range(0, static_cast<int>(g_tracks.size())))];
    // Started even when muted, so switching the music on later is heard at once.
    if (g_backend != nullptr) g_backend->PlayMusic(track, MusicVolume());
}

void Audio::PlaySound(std::string_view clip, float volume) {
    // A stored volume of 0.5 and a share of 0.4 play at 0.2. Sounds requested while paused are
    // dropped, not queued.
    const float effective = SoundVolume() * Mathf::Clamp01(volume);
    if (g_backend != nullptr && effective > 0.0f && !g_paused) g_backend->PlaySound(clip, effective);
}

void Audio::SetPaused(bool paused) {
    g_paused = paused;
}

bool Audio::Paused() {
    return g_paused;
}

// A stored value is outside input, so reads are clamped as well as writes.
float Audio::SoundVolume() {
    return Mathf::Clamp01(GameSettings::GetFloat(SOUND_KEY));
}

void Audio::SetSoundVolume(float volume) {
    GameSettings::SetFloat(SOUND_KEY, Mathf::Clamp01(volume));
}

float Audio::MusicVolume() {
    return Mathf::Clamp01(GameSettings::GetFloat(MUSIC_KEY));
}

void Audio::SetMusicVolume(float volume) {
    GameSettings::SetFloat(MUSIC_KEY, Mathf::Clamp01(volume));
    if (g_backend != nullptr) g_backend->SetMusicVolume(MusicVolume());
}
