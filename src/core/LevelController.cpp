/*
 * Fills the ground with pooled item copies for a level, tells the game how many normal items each
 * stage holds, and later drives the hole to the second stage. Awake has to find the pools before
 * LoadLevel can place anything. LoadLevel undoes whatever the previous level left, including a
 * transition still under way, before it takes new copies. The transition is a coroutine that moves
 * the hole once per physics step and reports to GameController on arrival.
 */
#include "core/LevelController.h"

#include <cmath>
#include <string>

#include "core/CameraController.h"
#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "core/LevelItemBehaviour.h"
#include "core/TouchController.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/framework/ObjectPool.h"
#include "util/SceneRole.h"

namespace {

constexpr std::string_view SELF = "LevelController";
constexpr float FIRST_STAGE_END_Z = GroundGenerator::PLAYGROUND_HEIGHT;
// Items with z between FIRST_STAGE_END_Z and this value, both ends included, lie on the connecting
// path and belong to neither stage.
constexpr float SECOND_STAGE_START_Z = GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET;
constexpr float NEXT_STAGE_START_Z = SECOND_STAGE_START_Z + GroundGenerator::HOLE_INITIAL_OFFSET_Z;
constexpr float ARRIVAL_TOLERANCE = 0.01f;
constexpr float CENTERING_SPEED = 2.0f;  // units per second
constexpr float PATH_SPEED = 4.0f;       // units per second
constexpr float GATES_OPEN_SECONDS = 0.4f;

}  // namespace

int LevelController::LevelsAmount() {
    const LevelController* self = instance.Get();
    if (self == nullptr || self->levelsDatabase == nullptr) return 0;
    return self->levelsDatabase->LevelsAmount();
}

void LevelController::Awake() {
    instance = this;
    if (itemsDatabase == nullptr) {
        Debug::LogError("LevelController: no items database; no item can be placed");
        return;
    }
    // One pool per shape, at the shape's index: a shape the database lacks leaves its own slot empty
    // instead of handing every later shape its neighbour's pool.
    itemsPools.assign(ITEM_SHAPE_COUNT, nullptr);
    // The cast needs ItemShape's values to run from 0 to ITEM_SHAPE_COUNT - 1 without gaps.
    for (int index = 0; index < ITEM_SHAPE_COUNT; ++index) {
        const auto shape = static_cast<Level::Item>(index);
        const LevelItem* entry = itemsDatabase->GetItem(shape);
        if (entry == nullptr || entry->templateObject == nullptr) {
            Debug::LogError("LevelController: shape " + std::string(ToString(shape)) + " has no template");
            continue;
        }
        itemsPools[static_cast<size_t>(index)] = PoolManager::GetPool(entry->templateObject->Name());
    }
}

LevelItemBehaviour* LevelController::TakeItem(Level::Item shape, Vector3 position) {
    const auto index = static_cast<size_t>(shape);
    // Before Awake has sized the vector, each shape fails this range check and ends in the error
    // below.
    ObjectPool* pool = index < itemsPools.size() ? itemsPools[index] : nullptr;
    if (pool == nullptr) {
        Debug::LogError("LevelController: no pool for shape " + std::string(ToString(shape)));
        return nullptr;
    }
    GameObject* copy = pool->Take(position);
    if (copy == nullptr) return nullptr;
    auto* item = copy->GetComponent<LevelItemBehaviour>();
    if (item == nullptr) {
        Debug::LogError("LevelController: pool '" + pool->Name() +
                        "' holds copies without a LevelItemBehaviour");
        // The copy has already left the pool, so it is switched off rather than left visible; the
        // callers get null and skip it.
        copy->SetActive(false);
    }
    return item;
}

void LevelController::LoadLevel(int levelNumber) {
    // This comes first because a running routine would go on moving the hole and switching
    // obstacles while the new level is being placed.
    StopTransition();
    for (ObjectPool* pool : itemsPools)
        if (pool != nullptr) pool->ReturnAll();
    // Pool copies are reused, so an old entry could now be a normal item or lie in the second
    // stage, and the transition would switch its layer by mistake.
    firstStageObstaclesList.clear();
    CloseGates();

    // Level numbers start at 1 and indices at 0: level 1 reads index 0, and level 0 asks for index
    // -1, which gives null.
    const Level* level =
        levelsDatabase != nullptr ? levelsDatabase->GetLevelByIndex(levelNumber - 1) : nullptr;
    if (level == nullptr) {
        Debug::LogError("LevelController: there is no level " + std::to_string(levelNumber));
        return;
    }
    int first = 0;
    int second = 0;
    for (const Level::ItemSave& placement : level->items) {
        LevelItemBehaviour* item = TakeItem(placement.item, placement.position);
        // An item that could not be placed is left out of the counts too, so no stage expects an
        // item that is not there.
        if (item == nullptr) continue;
        item->transform().SetEulerAngles(placement.rotation);
        item->transform().SetLocalScale(placement.scale);
        // Init sets item->type, which the sorting below reads, so it has to run first.
        item->Init(placement.type);
        const float z = placement.position.z;
        // A normal item on the path is in neither count, so it must not count whenever it falls either.
        item->countsForStage = z < FIRST_STAGE_END_Z || z > SECOND_STAGE_START_Z;
        if (item->type == LevelItemBehaviour::ItemType::Obstacle) {
            // Only first-stage obstacles are listed, because these are the ones the transition
            // switches off while the hole leaves that playground.
            if (z < FIRST_STAGE_END_Z) firstStageObstaclesList.push_back(item);
        } else if (z < FIRST_STAGE_END_Z) {
            ++first;
        } else if (z > SECOND_STAGE_START_Z) {
            ++second;
        }
    }
    GameController::SetFirstStageItemsAmount(first);
    GameController::SetSecondStageItemsAmount(second);
    PlacePathSpheres();
}

void LevelController::PlacePathSpheres() {
    if (pathSpheresLayoutTransform == nullptr) {
        Debug::LogError("LevelController: no path-sphere layout");
        return;
    }
    // GetChild(0) below needs at least one marker.
    if (pathSpheresLayoutTransform->ChildCount() == 0) return;
    // Adding the two positions gives a marker's world position only while the layout itself is
    // neither rotated nor scaled.
    const Vector3 origin = pathSpheresLayoutTransform->Position();
    // The first marker's scale serves for all the spheres; the scales of the others are not read.
    const Vector3 scale = pathSpheresLayoutTransform->GetChild(0)->LocalScale();
    for (const Transform* marker : pathSpheresLayoutTransform->Children()) {
        LevelItemBehaviour* sphere = TakeItem(Level::Item::Sphere, marker->LocalPosition() + origin);
        if (sphere == nullptr) continue;
        sphere->transform().SetLocalScale(scale);
        sphere->transform().SetRotation(Quaternion::Identity());
        sphere->Init(LevelItemBehaviour::ItemType::Normal);
        // The last sphere may land after the second stage has begun; it still belongs to no stage.
        sphere->countsForStage = false;
    }
}

void LevelController::OnFirstStageCompleted() {
    // A second routine would keep driving the hole after the next level load stopped the newer one.
    if (_transition.IsRunning()) return;
    if (SceneRole(HoleBehabiour::instance, SELF) == nullptr) return;
    _transition = StartRoutine(MoveHoleToNextStage(&HoleBehabiour::Transform()));
}

void LevelController::StopTransition() {
    if (!_transition.IsRunning()) return;
    StopRoutine(_transition);
    // A stopped routine never reaches its own last lines, so the mesh and the ground flag it had
    // switched are put back here.
    HoleBehabiour::DisableAroundHoleMesh();
    GroundGenerator::stopVerticalMeshGen = false;
}

void LevelController::DeactivateFirstStageObstacles() {
    for (LevelItemBehaviour* obstacle : firstStageObstaclesList) obstacle->Deactivate();
}

void LevelController::ActivateFirstStageObstacles() {
    for (LevelItemBehaviour* obstacle : firstStageObstaclesList) obstacle->Activate();
}

void LevelController::CloseGates() {
    Tweens::Kill(_gatesTween);
    if (gatesTransform != nullptr) gatesTransform->SetLocalScale(Vector3::One());
}

void LevelController::OpenGates() {
    if (gatesTransform == nullptr) return;
    Tweens::Kill(_gatesTween);
    // The callback captures the transform by value and so does not depend on the controller when
    // the tween ends.
    Transform* gates = gatesTransform;
    // The tween flattens only the height, from 1 to 0; the callback then zeroes the other axes as
    // well, so no flat sheet of the gates remains.
    _gatesTween = Tweens::ScaleTo(*gates, {1, 0, 1}, GATES_OPEN_SECONDS, Ease::OutCubic,
                                  [gates] { gates->SetLocalScale(Vector3::Zero()); });
}

Routine LevelController::MoveHoleToNextStage(Transform* holeTransform) {
    if (TouchController* touch = SceneRole(TouchController::instance, SELF)) touch->isTouchActive = false;
    // The hole crosses the rest of the first playground by itself, so its obstacles leave the
    // absorbing layer until the hole has arrived.
    DeactivateFirstStageObstacles();
    OpenGates();
    const float playgroundCenter = GroundGenerator::PlaygroundCenter();
    const NextPhysicsStep nextStep;

    // First leg: sideways to the middle, at most CENTERING_SPEED times the fixed step each time.
    // With a step of 0.02 s that is 0.04 units, so a hole 1 unit off centre needs about 25 steps.
    // A hole already within the tolerance skips the loop.
    while (std::fabs(holeTransform->Position().x - playgroundCenter) > ARRIVAL_TOLERANCE) {
        const Vector3 hole = holeTransform->Position();
        holeTransform->SetPosition(Vector3::MoveTowards(hole, {playgroundCenter, hole.y, hole.z},
                                                        CENTERING_SPEED * Time::FixedDeltaTime()));
        GroundGenerator::UpdateGround();
        co_await nextStep;
    }
    HoleBehabiour::EnableAroundHoleMesh();
    // Removes the last offset of up to ARRIVAL_TOLERANCE, so that the second leg, which keeps x as
    // it is, runs exactly along the middle.
    Vector3 centred = holeTransform->Position();
    centred.x = playgroundCenter;
    holeTransform->SetPosition(centred);

    const float nextStageStartZ = NEXT_STAGE_START_Z;
    if (CameraController* rig = SceneRole(CameraController::instance, SELF)) rig->MoveToSecondStage();
    // Raised for the second leg only. Both ways out, the end of this routine and StopTransition,
    // must clear it again.
    GroundGenerator::stopVerticalMeshGen = true;
    // Second leg: along z alone, 0.08 units per step at a fixed step of 0.02 s. The connecting
    // path is updated only here, since the first leg does not move the hole along it.
    while (std::fabs(holeTransform->Position().z - nextStageStartZ) > ARRIVAL_TOLERANCE) {
        const Vector3 hole = holeTransform->Position();
        holeTransform->SetPosition(Vector3::MoveTowards(hole, {hole.x, hole.y, nextStageStartZ},
                                                        PATH_SPEED * Time::FixedDeltaTime()));
        GroundGenerator::UpdateGround();
        GroundGenerator::UpdateConnectingPath();
        co_await nextStep;
    }

    ActivateFirstStageObstacles();
    HoleBehabiour::DisableAroundHoleMesh();
    GameController::OnSecondStageReached();
    // Cleared before the final UpdateGround, so that this update no longer runs under the
    // transition's setting.
    GroundGenerator::stopVerticalMeshGen = false;
    GroundGenerator::RecalculateNormals();
    GroundGenerator::UpdateGround();
}
