#pragma once
// Sound through SDL2_mixer. Open starts opening the sound device and making every sound Synth knows, on a
// thread of its own; the game calls it once its first frame is shown, which then need not share the
// processor with them. Without a device, or when SDL's audio does not start, it stays silent and says so
// once in the log. Until the device is open, the music asked for is kept and starts once it is, and sounds
// are not heard. Any call finishes the opening on the calling thread when the device is ready; IsOpen
// opens the device if need be and waits for it.
// SDL_mixer is global: one backend at a time, made, called and destroyed on the main thread.
//
//   SdlMixerBackend sound;
//   Audio::SetBackend(&sound);
//   sound.Open();
//   ...                           // the game plays through Audio
//   Audio::SetBackend(nullptr);   // before `sound` goes
#include <functional>
#include <future>
#include <memory>
#include <optional>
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

    // Starts opening the device, unless it is opening or open already.
    void Open();
    // False without a sound device: every call is then silent. Waits until the device has opened or failed.
    bool IsOpen();

    // A name Synth does not know is silent, with one warning per name.
    void PlayMusic(std::string_view track, float volume) override;
    void PlaySound(std::string_view clip, float volume) override;
    void SetMusicVolume(float volume) override;
    // Holds every sound and the music where they are (a minimised window), and lets them go on.
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }

private:
    struct Device;  // the open mixer and the sounds loaded into it

    static std::unique_ptr<Device> OpenDevice();
    // Takes the device over once the opening has finished (with `wait`, once it finishes), and plays what
    // was asked for meanwhile; false while it is still opening or has not started to.
    bool Settle(bool wait);
    void WarnUnknown(std::string_view name);

    bool _openingStarted = false;
    std::future<std::unique_ptr<Device>> _opening;
    std::unique_ptr<Device> _device;
    // Asked for while the device opened.
    std::optional<std::string> _pendingTrack;
    std::optional<float> _pendingMusicVolume;
    std::set<std::string, std::less<>> _unknown;
    bool _paused = false;
};
