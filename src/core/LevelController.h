#pragma once
// Turns a level record into items on the ground, counts each stage's normal items and carries the hole
// from the first playground to the second.
#include <vector>

#include "core/LevelData.h"
#include "platform/engine/Component.h"
#include "platform/framework/Tweens.h"

class LevelItemBehaviour;
class ObjectPool;
class Transform;

class LevelController : public Copyable<LevelController> {
public:
    static inline Ref<LevelController> instance;

    // Authored.
    LevelItemsDatabase* itemsDatabase = nullptr;
    const LevelsDatabase* levelsDatabase = nullptr;
    Transform* gatesTransform = nullptr;
    Transform* pathSpheresLayoutTransform = nullptr;

    std::vector<ObjectPool*> itemsPools;
    std::vector<LevelItemBehaviour*> firstStageObstaclesList;

    static int LevelsAmount();

    void LoadLevel(int levelNumber);
    void OnFirstStageCompleted();
    void DeactivateFirstStageObstacles();
    void ActivateFirstStageObstacles();
    void CloseGates();
    void OpenGates();

    void Awake() override;

private:
    Routine MoveHoleToNextStage(Transform* holeTransform);
    // An item copy of one shape at a world position, or null with an error.
    LevelItemBehaviour* TakeItem(Level::Item shape, Vector3 position);
    void PlacePathSpheres();
    void StopTransition();

    // Kept so that closing the gates while they still open stops the tween from zeroing them afterwards.
    TweenHandle _gatesTween;
    // Kept so that a level loaded mid-transition (a level button) is not carried off to the second stage.
    RoutineHandle _transition;
};
