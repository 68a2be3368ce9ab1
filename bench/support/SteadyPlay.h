#pragma once
// Steady play for the frame benchmark and the suite's allocation test: the game scene on a chosen level
// with a finger tapping to start, then holding the hole still or circling with it.
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/GameScene.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/input/Input.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/RectTransform.h"

namespace steady_play {

// A finger that taps to start, then goes down and stays down: circling slowly over the first playground,
// or held still. Nothing is queued, so it allocates nothing per frame.
class Finger final : public PointerSource {
public:
    Finger(Vector2 tap, float radius) : _tap(tap), _radius(radius) {}
    PointerFrame Poll() override {
        ++_frame;
        PointerFrame f;
        if (_frame < 3) {  // tap to start
            f.position = _tap;
            f.held = _frame == 1;
            f.wentDown = _frame == 1;
            f.wentUp = _frame == 2;
            return f;
        }
        const float a = static_cast<float>(_frame) * 0.02f;
        f.position = {540 + _radius * std::cos(a), 700 + _radius * std::sin(a)};
        f.held = true;
        f.wentDown = _frame == 3;
        return f;
    }

private:
    Vector2 _tap;
    float _radius;
    int _frame = 0;
};

// Which level a benchmark plays.
enum LevelChoice { FIRST_LEVEL, MIDDLE_LEVEL, LARGEST_LEVEL };
// How the finger moves once the hole is dragged.
enum PointerChoice { HELD_STILL, CIRCLING };
// Pixels: a circle the hole follows around the start of every level without meeting an obstacle.
constexpr float CIRCLE_RADIUS = 150;

struct PlayScene {
    PlayScene(const std::filesystem::path& content, LevelChoice choice, PointerChoice pointer = CIRCLING) {
        Debug::SetStderrEnabled(false);
        Localization::Load(content / Localization::FILE_NAME);
        scene.content = LoadGameContent(content).content;
        store = KeyValueStore::InMemory();
        Prefs::SetStore(store.get());
        GameSettings::Init();
        level = choice == FIRST_LEVEL ? 1 : choice == MIDDLE_LEVEL ? (LevelCount() + 1) / 2 : LargestLevel();
        GameSettings::SetInt("current level", level);
        Audio::SetBackend(&silence);
        ConsentPlugin::SetRunAnswers(ConsentAnswers{});  // so that no consent dialog covers the play
        engine = std::make_unique<Engine>();
        engine->LoadScene([this] { BuildGameScene(scene); });
        Vector2 tap = scene.screens.tapArea->GetComponent<RectTransform>()->ScreenRect().Center();
        Input::SetSource(std::make_unique<Finger>(tap, pointer == CIRCLING ? CIRCLE_RADIUS : 0));
        engine->StepFrames(120);  // tap, menu hidden, drag under way, capacities settled
    }
    ~PlayScene() {
        engine.reset();
        Device::WaitForAnswers();  // the advertising identifier's answer reads the store
        Audio::SetBackend(nullptr);
        Prefs::SetStore(nullptr);
    }
    int LevelCount() const { return static_cast<int>(scene.content.levels.levels.size()); }
    int LargestLevel() const {
        const auto& levels = scene.content.levels.levels;
        int best = 1;
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i].items.size() > levels[static_cast<size_t>(best - 1)].items.size())
                best = static_cast<int>(i) + 1;
        return best;
    }

    GameScene scene;
    int level = 1;
    std::unique_ptr<KeyValueStore> store;
    NullAudioBackend silence;
    std::unique_ptr<Engine> engine;
};

}  // namespace steady_play
