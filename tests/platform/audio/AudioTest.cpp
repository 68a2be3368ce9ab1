/*
 * Checks the static audio facility by the requests it makes of a recording backend, not by sound.
 * A test on the fixture starts with an in-memory settings store, a NullAudioBackend and three
 * track names; calls on Audio then become entries in the backend's request list, which the
 * expectations compare by kind, clip and volume. Volumes also pass through the settings store, so
 * tests write to it directly and reload with GameSettings::Init. The last test drives the backend
 * alone to check its bounded history.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/framework/Audio.h"
#include "platform/storage/GameSettings.h"
#include "support/InMemorySettings.h"

namespace {

class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        Audio::SetBackend(&backend);
        Audio::SetMusicTracks({"calm", "drive", "sunset"});
    }
    // The facility outlives each test and was given the address of a member, so it must let go
    // before the members are destroyed.
    ~AudioTest() override {
        Audio::SetBackend(nullptr);
        Audio::SetMusicTracks({});
    }

    LogCapture log;
    InMemorySettings settings;
    NullAudioBackend backend;
};

TEST_F(AudioTest, VolumesSurviveAFreshSettingsStoreOnTheSameKeyValueStore) {
    EXPECT_EQ(Audio::SoundVolume(), 1.0f);
    EXPECT_EQ(Audio::MusicVolume(), 1.0f);
    Audio::SetSoundVolume(0.0f);
    Audio::SetMusicVolume(0.25f);
    EXPECT_EQ(settings.store->GetString("settings_sound"), "0");
    EXPECT_EQ(settings.store->GetString("settings_music"), "0.25");

    GameSettings::Init();  // as at the next start: defaults first, then what the store holds
    EXPECT_EQ(Audio::SoundVolume(), 0.0f);
    EXPECT_EQ(Audio::MusicVolume(), 0.25f);
}

TEST_F(AudioTest, VolumesStayWithinZeroToOneFromCallersAndFromTheStore) {
    Audio::SetSoundVolume(3.0f);
    EXPECT_EQ(Audio::SoundVolume(), 1.0f);
    Audio::SetMusicVolume(-1.0f);
    EXPECT_EQ(Audio::MusicVolume(), 0.0f);

    // Writing to the store directly goes round the setters, so the limits seen below must come
    // from loading: 7.5 reads back as 1 and -2 as 0.
    settings.store->SetString("settings_sound", "7.5");
    settings.store->SetString("settings_music", "-2");
    GameSettings::Init();
    EXPECT_EQ(Audio::SoundVolume(), 1.0f);
    EXPECT_EQ(Audio::MusicVolume(), 0.0f);
}

TEST_F(AudioTest, SoundsPlayAtTheirShareOfTheSoundVolumeAndNotAtAllWhenMuted) {
    Audio::SetSoundVolume(0.5f);
    Audio::PlaySound("item_absorbed");
    // The share multiplies the sound volume: 0.5 * 0.5 gives the 0.25 expected below.
    Audio::PlaySound("game_over", 0.5f);
    Audio::SetSoundVolume(0.0f);
    Audio::PlaySound("game_win");
    EXPECT_EQ(backend.Requests(), (std::vector<AudioRequest>{
                                      {AudioRequestKind::PlaySound, "item_absorbed", 0.5f},
                                      {AudioRequestKind::PlaySound, "game_over", 0.25f},
                                  }));
}

TEST_F(AudioTest, RandomMusicComesFromTheTracksAtTheMusicVolume) {
    Audio::SetMusicVolume(0.0f);
    // A fixed seed makes the thirty draws repeatable, so finding all three tracks among them does
    // not depend on luck.
    Random::InitState(1);
    std::vector<std::string> played;
    for (int i = 0; i < 30; ++i) {
        Audio::PlayRandomMusic();
        const AudioRequest& last = backend.Requests().back();
        EXPECT_EQ(last.kind, AudioRequestKind::PlayMusic);
        EXPECT_EQ(last.volume, 0.0f);  // started muted, so switching music on is heard at once
        played.push_back(last.clip);
    }
    for (const char* track : {"calm", "drive", "sunset"})
        EXPECT_NE(std::ranges::find(played, track), played.end()) << track;

    Audio::SetMusicVolume(1.0f);
    EXPECT_EQ(backend.Requests().back(), (AudioRequest{AudioRequestKind::SetMusicVolume, "", 1.0f}));
}

TEST_F(AudioTest, WithoutTracksOrBackendNothingPlays) {
    // The backend is still set here, so the warning comes from the empty track list alone.
    Audio::SetMusicTracks({});
    Audio::PlayRandomMusic();
    EXPECT_TRUE(log.Contains("Audio: no music tracks to play"));
    Audio::SetBackend(nullptr);
    Audio::PlaySound("item_absorbed");
    Audio::SetMusicVolume(0.5f);
    EXPECT_EQ(backend.RequestCount(), 0u);
    // The volume is kept even though no backend was there to hear of it.
    EXPECT_EQ(Audio::MusicVolume(), 0.5f);
}

TEST(NullAudioBackendTest, KeepsTheLatestRequestsAndCountsThemAll) {
    NullAudioBackend backend;
    // Ten more than the history holds, so clip0 to clip9 drop out and clip10 becomes the oldest
    // kept.
    const size_t total = NullAudioBackend::HISTORY + 10;
    for (size_t i = 0; i < total; ++i) backend.PlaySound("clip" + std::to_string(i), 1.0f);
    ASSERT_EQ(backend.Requests().size(), NullAudioBackend::HISTORY);
    EXPECT_EQ(backend.Requests().front().clip, "clip10");
    EXPECT_EQ(backend.Requests().back().clip, "clip" + std::to_string(total - 1));
    EXPECT_EQ(backend.RequestCount(), total);
}

}  // namespace
