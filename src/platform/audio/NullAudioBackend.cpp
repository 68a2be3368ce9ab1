/*
 * Playback calls make no sound here: each goes through Record, which appends it to a bounded
 * history and a running total.
 */
#include "platform/audio/NullAudioBackend.h"

std::string_view ToString(AudioRequestKind kind) {
    switch (kind) {
        case AudioRequestKind::PlayMusic:
            return "PlayMusic";
        case AudioRequestKind::PlaySound:
            return "PlaySound";
        case AudioRequestKind::SetMusicVolume:
            return "SetMusicVolume";
    }
    // Reached only by a value cast from outside the enumerators.
    return "Unknown";
}

void NullAudioBackend::PlayMusic(std::string_view track, float volume) {
    Record(AudioRequestKind::PlayMusic, track, volume);
}

void NullAudioBackend::PlaySound(std::string_view clip, float volume) {
    Record(AudioRequestKind::PlaySound, clip, volume);
}

void NullAudioBackend::SetMusicVolume(float volume) {
    Record(AudioRequestKind::SetMusicVolume, {}, volume);
}

void NullAudioBackend::Record(AudioRequestKind kind, std::string_view clip, float volume) {
    // Dropping the front before appending keeps the order and stays within the reserved capacity.
    if (_requests.size() == HISTORY) _requests.erase(_requests.begin());
    _requests.push_back({kind, std::string(clip), volume});
    // Not lowered by the erase: after 300 requests it reads 300 while 256 are kept.
    ++_count;
}
