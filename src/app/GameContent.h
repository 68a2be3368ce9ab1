#pragma once
// Everything the game reads from content/ at start, validated. A fault stops the program (exit code 3) with
// a message naming the file, the record and the field.
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/AdsContent.h"
#include "core/CameraController.h"
#include "core/ColorsController.h"
#include "core/GameAssets.h"
#include "core/HoleObject.h"
#include "core/LevelData.h"
#include "ground/GroundGenerator.h"
#include "platform/ui/gl/TextRules.h"
#include "progress/ProgressContent.h"
#include "progress/ProgressRecords.h"
#include "rating/RateUsPopupController.h"
#include "services/FirebaseLogger.h"
#include "services/GDPRConsent.h"
#include "services/NetworkStatsSender.h"

struct ItemTemplateContent {
    Level::Item shape = Level::Item::Cube;
    std::string name;  // also the name of its pool
    int poolSize = 0;
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
};

struct PathSpheresContent {
    Vector3 position;                // the layout object's world position
    Vector3 scale = Vector3::One();  // the local scale of every sphere
    std::vector<Vector3> offsets;    // the children's local positions
};

using HoleContent = HoleObject::Settings;

struct SeaContent {
    GroundGenerator::SeaSettings settings;
    Vector3 position;  // where the sea object stands
};

struct CameraContent {
    float fieldOfView = 60;
    Vector3 rigRotation;  // Euler degrees of the rig, looking down on the playground
    float movingSpeed = 6.0f;
    std::vector<CameraAspectSetuper::AspectRatioSettings> aspects;
    CameraShake::Settings shake;
};

struct GatesContent {
    Vector3 position;
    Vector3 size{1, 0.5f, 0.15f};
};

struct PhysicsContent {
    std::vector<std::string> layers;                          // "Default" first
    std::vector<std::pair<std::string, std::string>> ignore;  // layer pairs that never touch
};

// A message delivered to a scene object by name (Engine::SendMessageToObject).
struct MessageContent {
    std::string object;
    std::string message;
    std::string text;
};

// remote_config.json: the remote configuration controller's authored defaults and value checks.
struct RemoteConfigContent {
    struct ValueCheck {
        std::string key;
        std::string valueCheck;
        std::vector<MessageContent> action;  // delivered in order when the value matches
    };
    bool isLog = false;
    std::vector<std::pair<std::string, std::string>> defaultData;  // key, value
    std::vector<ValueCheck> onUpdatedAct;
};

// services.json: the consent manager's and both event channels' authored settings.
struct ServicesContent {
    GDPRConsent::Settings consent;
    FirebaseLogger::Settings analytics;
    NetworkStatsSender::Settings stats;
};

struct GameContent {
    std::filesystem::path folder;
    LevelsDatabase levels;
    PathSpheresContent pathSpheres;
    std::vector<ItemTemplateContent> items;
    std::vector<ColorsPreset> presets;
    AudioSettings audio;
    std::vector<std::string> musicTracks;
    GameSettingsAsset gameSettings;
    float touchSens = 1.0f;
    float keySteerSpeed = 4.0f;  // playground units a second under a held key or stick
    UiFontPaths fonts;  // the interface's bold and regular faces
    HoleContent hole;
    SeaContent sea;
    CameraContent camera;
    GatesContent gates;
    PhysicsContent physics;
    RemoteConfigContent remoteConfig;
    AdsContent ads;
    RateUsPopupController::Settings rateUs;
    ServicesContent services;
    ProgressContent progress;  // progress.json
};

// Half the widest horizontal extent of an item, whatever its turn about y.
float FootprintRadius(Level::Item shape, Vector3 scale);

// One broken rule of a level, in the words of the content error the game stops with; `item` is the
// placement's index from 0, or -1 for a rule of the level as a whole.
struct LevelProblem {
    int item = -1;
    std::string message;
};
struct CheckedLevel {
    Level level;  // the placements that keep the rules
    std::vector<LevelProblem> problems;  // in the order the game meets them: the first is the one it reports
};
class ContentRecord;
// Every rule the game holds one record of levels.json's "levels" to, checked against the shapes that have a
// pool; the level editor lists them all, the game stops at the first.
CheckedLevel CheckLevel(const ContentRecord& level, const std::set<Level::Item>& pooled);
// levels.json's "pathSpheres" and game.json's "gates", checked; a fault is a ContentError.
PathSpheresContent ReadPathSpheres(const ContentRecord& spheres);
GatesContent ReadGates(const ContentRecord& gates);

// Reads levels.json, items.json, presets.json, game.json, remote_config.json, ads.json, rating.json,
// services.json and progress.json from the folder. On a fault, `error` names the file, the record and the
// field, and the content is not to be used.
struct LoadedContent {
    GameContent content;
    std::string error;
};
// The level editor reads levels.json itself, so that it can open a file whose levels break rules.
enum class LevelsFile { Read, Skip };
LoadedContent LoadGameContent(const std::filesystem::path& folder, LevelsFile levels = LevelsFile::Read);
