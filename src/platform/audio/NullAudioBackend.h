#pragma once
// A backend without a sound device: it keeps what it was asked, for tests and headless runs.
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/Audio.h"

enum class AudioRequestKind { PlayMusic, PlaySound, SetMusicVolume };
std::string_view ToString(AudioRequestKind kind);

struct AudioRequest {
    AudioRequestKind kind;
    std::string clip;  // empty for SetMusicVolume
    float volume;
    bool operator==(const AudioRequest&) const = default;
};

class NullAudioBackend final : public AudioBackend {
public:
    // The most recent requests kept; a long headless run must not grow without bound.
    static constexpr size_t HISTORY = 256;

    NullAudioBackend() { _requests.reserve(HISTORY); }

    void PlayMusic(std::string_view track, float volume) override;
    void PlaySound(std::string_view clip, float volume) override;
    void SetMusicVolume(float volume) override;

    // Oldest first.
    const std::vector<AudioRequest>& Requests() const { return _requests; }
    // Every request since construction, including those no longer kept.
    size_t RequestCount() const { return _count; }

private:
    void Record(AudioRequestKind kind, std::string_view clip, float volume);

    std::vector<AudioRequest> _requests;
    size_t _count = 0;
};
