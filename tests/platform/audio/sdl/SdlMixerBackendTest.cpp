#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Synth.h"
#include "platform/audio/sdl/SdlMixerBackend.h"
#include "platform/engine/Debug.h"
#include "platform/framework/Audio.h"
#include "platform/storage/GameSettings.h"
#include "support/InMemorySettings.h"

namespace {

// SDL reads the driver when its audio starts, so each test picks one before making a backend.
void UseAudioDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
}

// The volumes of the channels playing now, lowest first.
std::vector<int> PlayingVolumes() {
    std::vector<int> volumes;
    for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel)
        if (Mix_Playing(channel) != 0) volumes.push_back(Mix_Volume(channel, -1));
    std::ranges::sort(volumes);
    return volumes;
}

TEST(SdlMixerBackendTest, OpensOnTheDummyDriverAndPlaysAtTheVolumesItIsGiven) {
    UseAudioDriver("dummy");
    LogCapture log;
    SdlMixerBackend backend;
    ASSERT_TRUE(backend.IsOpen());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("Audio: SDL_mixer on \"dummy\", " + std::to_string(Synth::Names().size()) +
                             " sounds made in "));

    backend.PlayMusic("theme_morning", 0.5f);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    backend.SetMusicVolume(0.0f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);  // muted, not stopped: switching it on again is heard at once

    // The long clips: they are still playing when the test looks.
    backend.PlaySound("game_win", 1.0f);
    backend.PlaySound("game_over", 0.25f);
    EXPECT_EQ(PlayingVolumes(), (std::vector<int>{MIX_MAX_VOLUME / 4, MIX_MAX_VOLUME}));
    EXPECT_EQ(log.Lines().size(), 1u);
}

// The device opens on a thread of its own: music asked for at once is kept and plays once it is open, with
// the volume and the pause asked for meanwhile.
TEST(SdlMixerBackendTest, MusicAskedForWhileTheDeviceOpensPlaysOnceItIsOpen) {
    UseAudioDriver("dummy");
    SdlMixerBackend backend;
    backend.PlayMusic("theme_morning", 1.0f);
    backend.SetMusicVolume(0.5f);
    backend.SetPaused(true);
    ASSERT_TRUE(backend.IsOpen());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_PausedMusic(), 1);
}

// The game opens the device only after its first frame: until then nothing of the device is touched, and
// a backend that goes unopened goes without a word.
TEST(SdlMixerBackendTest, OpensOnlyWhenAsked) {
    UseAudioDriver("dummy");
    LogCapture log;
    {
        SdlMixerBackend backend;
        backend.PlayMusic("theme_morning", 1.0f);
        backend.PlaySound("game_win", 1.0f);
    }
    EXPECT_TRUE(log.Lines().empty());
    SdlMixerBackend backend;
    backend.PlayMusic("theme_morning", 1.0f);
    backend.Open();
    ASSERT_TRUE(backend.IsOpen());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST(SdlMixerBackendTest, PausingHoldsTheSoundsAndTheMusicWhereTheyAre) {
    UseAudioDriver("dummy");
    SdlMixerBackend backend;
    ASSERT_TRUE(backend.IsOpen());
    backend.PlayMusic("theme_evening", 1.0f);
    backend.PlaySound("game_win", 1.0f);
    backend.SetPaused(true);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    EXPECT_GT(Mix_Paused(-1), 0);
    backend.SetPaused(false);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST(SdlMixerBackendTest, UnknownNamesAreSilentWithOneWarningEach) {
    UseAudioDriver("dummy");
    SdlMixerBackend backend;
    ASSERT_TRUE(backend.IsOpen());
    backend.PlayMusic("theme_evening", 1.0f);
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        backend.PlaySound("no_such_clip", 1.0f);
        backend.PlayMusic("no_such_track", 1.0f);
    }
    EXPECT_EQ(log.Count("Audio: no sound named \"no_such_clip\"; it stays silent"), 1u);
    EXPECT_EQ(log.Count("Audio: no sound named \"no_such_track\"; it stays silent"), 1u);
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(PlayingVolumes().empty());
    EXPECT_EQ(Mix_PlayingMusic(), 0);  // an unknown track replaces the playing one with silence
}

TEST(SdlMixerBackendTest, WithoutASoundDeviceItIsSilentAndSaysSoOnce) {
    UseAudioDriver("sinkhole_no_such_driver");
    LogCapture log;
    SdlMixerBackend backend;
    EXPECT_FALSE(backend.IsOpen());
    backend.PlayMusic("theme_morning", 1.0f);
    backend.SetMusicVolume(0.5f);
    backend.PlaySound("item_absorbed", 1.0f);
    backend.PlaySound("no_such_clip", 1.0f);
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_NE(lines[0].text.find("Audio: no sound device ("), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("); the game is silent"), std::string::npos) << lines[0].text;
}

TEST(SdlMixerBackendTest, OpensAgainAfterAnEarlierBackendClosed) {
    UseAudioDriver("dummy");
    { SdlMixerBackend first; }
    SdlMixerBackend second;
    ASSERT_TRUE(second.IsOpen());
    second.PlaySound("game_win", 1.0f);
    EXPECT_EQ(PlayingVolumes().size(), 1u);
}

// The settings panel's switches go through the audio facility and act on what is playing at once.
class SdlMixerBackendFacilityTest : public ::testing::Test {
protected:
    SdlMixerBackendFacilityTest() {
        UseAudioDriver("dummy");
        backend = std::make_unique<SdlMixerBackend>();
        Audio::SetBackend(backend.get());
        Audio::SetMusicTracks({"theme_morning", "theme_evening"});
    }
    ~SdlMixerBackendFacilityTest() override {
        Audio::SetBackend(nullptr);
        Audio::SetMusicTracks({});
    }

    LogCapture log;
    InMemorySettings settings;
    std::unique_ptr<SdlMixerBackend> backend;
};

TEST_F(SdlMixerBackendFacilityTest, TheVolumeSwitchesActAtOnce) {
    ASSERT_TRUE(backend->IsOpen());
    Audio::PlayRandomMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    Audio::SetMusicVolume(0.0f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    Audio::SetMusicVolume(1.0f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);

    Audio::SetSoundVolume(0.0f);
    Audio::PlaySound("game_win");
    EXPECT_TRUE(PlayingVolumes().empty());
    Audio::SetSoundVolume(1.0f);
    Audio::PlaySound("game_win", 0.5f);
    EXPECT_EQ(PlayingVolumes(), std::vector<int>{MIX_MAX_VOLUME / 2});
    EXPECT_EQ(std::ranges::count(log.Lines(), LogLevel::Error, &LogLine::level), 0);
}

}  // namespace
