#pragma once
// A small game scene for the flow tests: the four item templates in real pools, the level controller with
// its gates and path-sphere layout, and on request the game controller with the hole, the steering and the
// screens it drives. Settings live in an in-memory store; sounds go to a recording backend.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/ColorsController.h"
#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "core/LevelController.h"
#include "core/LevelItemBehaviour.h"
#include "core/TouchController.h"
#include "core/UIController.h"
#include "ground/GroundGenerator.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Audio.h"
#include "platform/framework/ObjectPool.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/storage/GameSettings.h"
#include "platform/ui/Image.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/MathAssertions.h"

class FlowFixture : public EngineTest {
protected:
    static constexpr int COPIES_PER_POOL = 6;
    static constexpr const char* SHAPE_NAMES[] = {"Cube", "Sphere", "Cylinder", "Piramide"};

    FlowFixture() {
        // The scenes leave out what the flow does not need, and those roles' errors would drown the output.
        Debug::SetStderrEnabled(false);
        Audio::SetBackend(&audio);
        Audio::SetMusicTracks({"theme"});
        GroundGenerator::stopVerticalMeshGen = false;
        sounds.itemAbsorbedClip = "absorbed";
        sounds.gameOverClip = "lost";
        sounds.gameWinClip = "won";
        sounds.soundCooldown = 0.1f;
    }

    ~FlowFixture() override {
        // A level completed here asks for the advertising identifier, whose answer reads the store.
        Device::WaitForAnswers();
        Audio::SetBackend(nullptr);
        Audio::SetMusicTracks({});
        Debug::SetStderrEnabled(true);
    }

    static Level::ItemSave Normal(Vector3 position, Level::Item shape = Level::Item::Cube) {
        return {shape, ItemKind::Normal, position, {}, Vector3::One(), false};
    }
    static Level::ItemSave Obstacle(Vector3 position, Level::Item shape = Level::Item::Cube) {
        return {shape, ItemKind::Obstacle, position, {}, Vector3::One(), false};
    }
    void AddLevel(std::vector<Level::ItemSave> items) {
        Level level;
        level.items = std::move(items);
        levelsDatabase.levels.push_back(std::move(level));
    }

    // Adds a component to a new object with its authored fields set before its creation call runs.
    template <class T, class Author>
    T& Authored(const std::string& name, Author author) {
        GameObject* object = GameObject::Create(name);
        object->SetActive(false);
        T& component = *object->AddComponent<T>();
        author(component);
        object->SetActive(true);
        return component;
    }

    // The templates and their pools; the database lists them in reverse shape order, as authoring may.
    void BuildLevels(std::vector<Vector3> pathSphereOffsets = {{1, 0, 11}, {4, 0, 13}}) {
        for (int shape = 3; shape >= 0; --shape) {
            GameObject* original = GameObject::CreateTemplate(SHAPE_NAMES[shape]);
            original->AddComponent<MeshRenderer>();
            original->AddComponent<Rigidbody>();
            original->AddComponent<LevelItemBehaviour>();
            auto* item = original->GetComponent<LevelItemBehaviour>();
            item->item = static_cast<Level::Item>(shape);
            item->itemMaterial = itemMaterial;
            item->obstacleMaterial = obstacleMaterial;
            PoolManager::Register(SHAPE_NAMES[shape], *original, COPIES_PER_POOL);
            itemsDatabase.items.emplace_back(static_cast<Level::Item>(shape), original);
        }
        gates = &GameObject::Create("Gates")->transform();
        pathLayout = &GameObject::Create("PathSpheres")->transform();
        pathLayout->SetPosition(PATH_LAYOUT_POSITION);
        for (Vector3 offset : pathSphereOffsets) {
            Transform& marker = GameObject::Create("Marker", pathLayout)->transform();
            marker.SetLocalPosition(offset);
            marker.SetLocalScale(PATH_SPHERE_SCALE);
        }
        levels = &Authored<LevelController>("Level", [&](LevelController& c) {
            c.itemsDatabase = &itemsDatabase;
            c.levelsDatabase = &levelsDatabase;
            c.gatesTransform = gates;
            c.pathSpheresLayoutTransform = pathLayout;
        });
    }

    // The whole flow: levels, hole, steering, screens and the game controller, whose first activation (in
    // the first frame) starts the stored level.
    void BuildGame() {
        BuildLevels();
        aroundHoleMesh = GameObject::Create("AroundHole");
        aroundHoleMesh->SetActive(false);  // shown only on the path
        hole = &Authored<HoleBehabiour>("Hole",
                                        [&](HoleBehabiour& h) { h.aroundHoleMeshObject = aroundHoleMesh; });
        hole->transform().SetPosition({2.75f, 0, 0.6f});
        touch = &Authored<TouchController>("Touch", [](TouchController&) {});
        firstBar = GameObject::Create("FirstBar")->AddComponent<Image>();
        secondBar = GameObject::Create("SecondBar")->AddComponent<Image>();
        gameOverPanel = GameObject::Create("GameOverPanel");
        levelCompletedPanel = GameObject::Create("LevelCompletedPanel");
        Authored<UIController>("UI", [&](UIController& ui) {
            ui.firstStageFillImage = firstBar;
            ui.secondStageFillImage = secondBar;
            ui.gameOverPanel = gameOverPanel;
            ui.levelCompletedPanel = levelCompletedPanel;
        });
        Authored<ColorsController>("Colors", [&](ColorsController& c) {
            c.presetsList = {PRESET_A, PRESET_B};
            c.itemMaterial = itemMaterial.get();
            c.obstacleMaterial = obstacleMaterial.get();
            c.groundMaterial = c.bordersMaterial = c.backSeaMaterial = &sceneryMaterial;
        });
        game = &Authored<GameController>("Game", [&](GameController& g) {
            g.audioSettings = &sounds;
            g.gameSettings = &gameSettings;
        });
        Frames(1);
    }

    // Stands in for the ads layer's answer to the rewarded video.
    void AnswerRevive(bool hasReward) { game->OnReviveRewarded(hasReward); }

    // Steps until the state is reached, at most the given number of simulated seconds.
    bool FramesUntil(GameController::LevelState state, float seconds = 10) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (GameController::CurrentState() == state) return true;
            Frames(1);
        }
        return GameController::CurrentState() == state;
    }

    std::vector<LevelItemBehaviour*> ActiveItems() const {
        return engine.FindObjectsOfType<LevelItemBehaviour>();
    }

    size_t SoundsPlayed(std::string_view clip) const {
        size_t count = 0;
        for (const AudioRequest& request : audio.Requests())
            if (request.kind == AudioRequestKind::PlaySound && request.clip == clip) ++count;
        return count;
    }

    static inline const ColorsPreset PRESET_A{{Color{1, 0, 0, 1}, Color::White(), false}, {}, {}, {}, {}};
    static inline const ColorsPreset PRESET_B{{Color{0, 0, 1, 1}, Color::White(), false}, {}, {}, {}, {}};
    static inline const Vector3 PATH_LAYOUT_POSITION{0, 0, 0.5f};
    static inline const Vector3 PATH_SPHERE_SCALE{0.4f, 0.4f, 0.4f};

    InMemorySettings settings;
    NullAudioBackend audio;
    AudioSettings sounds;
    GameSettingsAsset gameSettings;
    std::shared_ptr<Material> itemMaterial = std::make_shared<Material>("Item");
    std::shared_ptr<Material> obstacleMaterial = std::make_shared<Material>("Obstacle");
    Material sceneryMaterial{"Scenery"};
    LevelItemsDatabase itemsDatabase;
    LevelsDatabase levelsDatabase;

    Transform* gates = nullptr;
    Transform* pathLayout = nullptr;
    LevelController* levels = nullptr;
    GameObject* aroundHoleMesh = nullptr;
    HoleBehabiour* hole = nullptr;
    TouchController* touch = nullptr;
    Image* firstBar = nullptr;
    Image* secondBar = nullptr;
    GameObject* gameOverPanel = nullptr;
    GameObject* levelCompletedPanel = nullptr;
    GameController* game = nullptr;
};
