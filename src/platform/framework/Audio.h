#pragma once
// The game's audio: music tracks and sound effects by clip name, with the player's sound and music
// volumes (0..1) kept in the settings store under "sound" and "music". What makes the noise is a
// swappable backend; without one, audio is silent.
//
//   Audio::PlayRandomMusic();
//   Audio::PlaySound("item_absorbed");       // at the sound volume
#include <string>
#include <string_view>
#include <vector>

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts track looping at volume, replacing any playing track.
    virtual void PlayMusic(std::string_view track, float volume) = 0;
    virtual void PlaySound(std::string_view clip, float volume) = 0;
    // The volume of the playing track.
    virtual void SetMusicVolume(float volume) = 0;
};

class Audio {
public:
    // The backend must outlive its use here; null makes audio silent.
    static void SetBackend(AudioBackend* backend);
    // The tracks PlayRandomMusic chooses from (authored in the audio settings).
    static void SetMusicTracks(std::vector<std::string> tracks);

    static void PlayRandomMusic();
    // volume is the share of the sound volume, 1 = 100 %; nothing plays when the result is 0.
    static void PlaySound(std::string_view clip, float volume = 1.0f);

    static float SoundVolume();
    static void SetSoundVolume(float volume);
    static float MusicVolume();
    // Applies to the playing track at once.
    static void SetMusicVolume(float volume);

    // The game's own pause (not the window's): while paused no sound starts, and the window's player holds
    // the music and the sounds playing.
    static void SetPaused(bool paused);
    static bool Paused();
};
