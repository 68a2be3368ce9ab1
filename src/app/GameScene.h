#pragma once
// The game scene assembled in code from the authored content: the objects, components and references that
// a scene editor would otherwise have saved.
#include <memory>

#include "app/GameContent.h"
#include "core/GameScreens.h"
#include "progress/ProgressRecords.h"

class GameObject;
class Material;

// What the scene is made of that must outlive its objects, and the handles the app and autoplay use.
struct GameScene {
    GameContent content;
    LevelItemsDatabase itemsDatabase;
    std::shared_ptr<Material> itemMaterial, obstacleMaterial, groundMaterial, bordersMaterial,
        backSeaMaterial, holeMaterial, obstacleMarkMaterial;
    GameObject* hole = nullptr;
    bool developerRow = false;  // the testing aids on the start menu (--dev)
    ScreensLayout screens;
    ProgressRecords progress;  // the player's times, stars, skin and ghost switch, read as the scene is built
};

// Builds the scene into the current engine; call it from Engine::LoadScene. The scene keeps pointers into
// `scene`, which must live as long as the engine.
void BuildGameScene(GameScene& scene);
