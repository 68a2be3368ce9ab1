#pragma once
// Sound through SDL2_mixer. Constructing it opens the sound device and makes every sound Synth knows;
// without a device, or when SDL's audio does not start, it stays silent and says so once in the log.
// SDL_mixer is global: one backend at a time, made, called and destroyed on the main thread.
//
//   SdlMixerBackend sound;
//   Audio::SetBackend(&sound);
//   ...                           // the game plays through Audio
//   Audio::SetBackend(nullptr);   // before `sound` goes
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/framework/Audio.h"

class SdlMixerBackend final : public AudioBackend {
public:
    SdlMixerBackend();
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    // False without a sound device: every call is then silent.
    bool IsOpen() const { return _device != nullptr; }

    // A name Synth does not know is silent, with one warning per name.
    void PlayMusic(std::string_view track, float volume) override;
    void PlaySound(std::string_view clip, float volume) override;
    void SetMusicVolume(float volume) override;
    // Holds every sound and the music where they are (a minimised window), and lets them go on.
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }

private:
    struct Device;  // the open mixer and the sounds loaded into it

    void WarnUnknown(std::string_view name);

    std::unique_ptr<Device> _device;
    std::set<std::string, std::less<>> _unknown;
    bool _paused = false;
};
