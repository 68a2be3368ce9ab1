#include "app/GameScene.h"

#include <algorithm>

#include "ads/AdNetworksManager.h"
#include "ads/LoadingScreenPopup.h"
#include "app/LevelsCheck.h"
#include "core/CameraController.h"
#include "core/ColorsController.h"
#include "core/GameController.h"
#include "core/HoleMeshes.h"
#include "core/HoleObject.h"
#include "core/LevelController.h"
#include "core/LevelItemBehaviour.h"
#include "core/TouchController.h"
#include "core/UIController.h"
#include "ground/GroundGenerator.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Debug.h"
#include "platform/framework/ObjectPool.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/gl/Renderer3D.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Button.h"
#include "progress/ProgressScreens.h"
#include "rating/RateUsPopupController.h"
#include "services/FirebaseLogger.h"
#include "services/FirebaseRemoteConfigController.h"
#include "services/GDPRConsent.h"
#include "services/NetworkStatsSender.h"
#include "services/ZellFacebookLoginButton.h"
#include "util/TypeName.h"

namespace {

constexpr float BORDER_THICKNESS = 0.2f;
constexpr float BORDER_HEIGHT = 0.35f;

// An object that is built inactive, so that no component is created before all its fields are set.
GameObject* Inactive(std::string name, Transform* parent = nullptr) {
    GameObject* object = GameObject::Create(std::move(name), parent);
    object->SetActive(false);
    return object;
}

GameObject* Visual(std::string name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                   Transform* parent = nullptr) {
    GameObject* object = Inactive(std::move(name), parent);
    object->AddComponent<MeshFilter>(std::move(mesh));
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return object;
}

std::shared_ptr<Mesh> ItemMesh(Level::Item shape) {
    switch (shape) {
        case Level::Item::Cube:
            return Primitives::Cube();
        case Level::Item::Sphere:
            return Primitives::Sphere();
        case Level::Item::Cylinder:
            return Primitives::Cylinder();
        case Level::Item::Piramide:
            return Primitives::Pyramid();
    }
    return Primitives::Cube();
}

void AddItemCollider(GameObject& object, Level::Item shape, const std::shared_ptr<Mesh>& mesh) {
    switch (shape) {
        case Level::Item::Cube:
            object.AddComponent<BoxCollider>();
            return;
        case Level::Item::Sphere:
            object.AddComponent<SphereCollider>();
            return;
        case Level::Item::Cylinder:
            object.AddComponent<CylinderCollider>();
            return;
        case Level::Item::Piramide: {
            auto* hull = object.AddComponent<MeshCollider>();
            hull->SetConvex(true);
            hull->SetSharedMesh(mesh);
            return;
        }
    }
}

void DefineLayers(const PhysicsContent& physics) {
    for (const std::string& name : physics.layers) Physics::DefineLayer(name);
    for (const auto& [a, b] : physics.ignore)
        Physics::SetLayerCollision(Physics::NameToLayer(a), Physics::NameToLayer(b), false);
}

void MakeMaterials(GameScene& scene) {
    scene.itemMaterial = std::make_shared<Material>("Item");
    scene.obstacleMaterial = std::make_shared<Material>("Obstacle");
    scene.groundMaterial = std::make_shared<Material>("Ground");
    scene.bordersMaterial = std::make_shared<Material>("Borders");
    scene.backSeaMaterial = std::make_shared<Material>("BackSea");
    scene.holeMaterial = std::make_shared<Material>("HoleWall");
    scene.obstacleMarkMaterial = std::make_shared<Material>("ObstacleMark");
    scene.obstacleMarkMaterial->SetMainColor(Color::FromHex(0xF7F7F2));
    scene.holeMaterial->SetMainColor(Color::FromHex(0x15171F));
    // Everything below the ground fades into the dark of the hole, except the sea behind the level.
    scene.backSeaMaterial->EnableKeyword(NO_DEPTH_FADE_KEYWORD);
    // The sea behind the level shades from deep at the bottom to light at the horizon, in every preset.
    scene.backSeaMaterial->EnableKeyword(SCREEN_GRADIENT_KEYWORD);
    scene.itemMaterial->EnableKeyword(SHADOW_CASTER_KEYWORD);
    scene.obstacleMaterial->EnableKeyword(SHADOW_CASTER_KEYWORD);
}

// A light mark on every obstacle, seen from the camera above: a disc on the top face of a cube or a
// cylinder, a band around a ball's middle or a pyramid's base. Hidden on normal items.
void AddObstacleMark(GameObject& item, Level::Item shape, const GameScene& scene) {
    struct Mark {
        bool round;  // a cylinder's mesh, else a box's
        Vector3 position, scale;
    };
    Mark mark{true, {0, 0.5f, 0}, {0.55f, 0.03f, 0.55f}};
    if (shape == Level::Item::Sphere) mark = {true, {}, {1.04f, 0.22f, 1.04f}};
    if (shape == Level::Item::Piramide) mark = {false, {0, -0.42f, 0}, {1.06f, 0.18f, 1.06f}};
    GameObject* object =
        GameObject::CreateTemplate(std::string(LevelItemBehaviour::OBSTACLE_MARK), &item.transform());
    object->SetActive(false);
    object->AddComponent<MeshFilter>(mark.round ? Primitives::Cylinder() : Primitives::Cube());
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(scene.obstacleMarkMaterial);
    object->transform().SetLocalPosition(mark.position);
    object->transform().SetLocalScale(mark.scale);
}

// The templates of the four shapes, each registered as the pool of its name.
void MakeItemPools(GameScene& scene) {
    const int absorbing = Physics::NameToLayer("Absorbing");
    for (const ItemTemplateContent& t : scene.content.items) {
        GameObject* object = GameObject::CreateTemplate(t.name);
        object->SetLayer(absorbing);
        std::shared_ptr<Mesh> mesh = ItemMesh(t.shape);
        object->AddComponent<MeshFilter>(mesh);
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(scene.itemMaterial);
        auto* body = object->AddComponent<Rigidbody>();
        body->SetMass(t.mass);
        body->SetDrag(t.drag);
        body->SetAngularDrag(t.angularDrag);
        body->SetIsKinematic(true);
        AddItemCollider(*object, t.shape, mesh);
        AddObstacleMark(*object, t.shape, scene);
        auto* item = object->AddComponent<LevelItemBehaviour>();
        item->item = t.shape;
        item->meshRenderer = renderer;
        item->rigidbodyRef = body;
        item->itemMaterial = scene.itemMaterial;
        item->obstacleMaterial = scene.obstacleMaterial;
        PoolManager::Register(t.name, *object, t.poolSize);
        scene.itemsDatabase.items.emplace_back(t.shape, object);
    }
}

GameObject* Ground(std::string name, const GameScene& scene, int layer) {
    GameObject* object = Visual(std::move(name), std::make_shared<Mesh>(), scene.groundMaterial);
    object->SetLayer(layer);
    object->AddComponent<MeshCollider>();
    return object;
}

// A solid box of the borders' colour, from min to max corner.
void Border(const GameScene& scene, Transform& parent, Vector3 min, Vector3 max) {
    GameObject* wall = Visual("Border", Primitives::Cube(), scene.bordersMaterial, &parent);
    wall->transform().SetLocalPosition((min + max) * 0.5f);
    wall->transform().SetLocalScale(max - min);
    wall->AddComponent<BoxCollider>();
    wall->SetActive(true);
}

// Low walls round both playgrounds and along the path, open where the path meets a playground, so that a
// released item that rolls away stays in play.
GameObject* MakeBorders(const GameScene& scene) {
    GameObject* root = Inactive("Borders");
    const float t = BORDER_THICKNESS, h = BORDER_HEIGHT, w = GroundGenerator::PLAYGROUND_WIDTH;
    const float pathLeft = GroundGenerator::PlaygroundCenter() - GroundGenerator::HOLE_DIAMETER / 2;
    const float pathRight = GroundGenerator::PlaygroundCenter() + GroundGenerator::HOLE_DIAMETER / 2;
    for (float z0 : {0.0f, GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET}) {
        float z1 = z0 + GroundGenerator::PLAYGROUND_HEIGHT;
        Border(scene, root->transform(), {-t, 0, z0 - t}, {0, h, z1 + t});
        Border(scene, root->transform(), {w, 0, z0 - t}, {w + t, h, z1 + t});
        bool first = z0 == 0;
        // The far edge of the first playground and the near edge of the second leave the path open.
        float edge = first ? z1 : z0 - t;
        if (first)
            Border(scene, root->transform(), {0, 0, z0 - t}, {w, h, z0});
        else
            Border(scene, root->transform(), {0, 0, z1}, {w, h, z1 + t});
        Border(scene, root->transform(), {0, 0, edge}, {pathLeft, h, edge + t});
        Border(scene, root->transform(), {pathRight, 0, edge}, {w, h, edge + t});
    }
    const float pathStart = GroundGenerator::PLAYGROUND_HEIGHT;
    const float pathEnd = pathStart + GroundGenerator::GROUNDS_OFFSET;
    Border(scene, root->transform(), {pathLeft - t, 0, pathStart}, {pathLeft, h, pathEnd});
    Border(scene, root->transform(), {pathRight, 0, pathStart}, {pathRight + t, h, pathEnd});
    return root;
}

GameObject* MakeHole(GameScene& scene, const std::shared_ptr<Mesh>& wallMesh) {
    // The floor lies above the sea's highest crest, so the sea never shows through the hole.
    const SeaContent& sea = scene.content.sea;
    const float floorDepth = std::min(scene.content.hole.depth, -(sea.position.y + sea.settings.smoothScale) - 0.05f);
    return HoleObject::Create(scene.content.hole, {scene.holeMaterial, scene.bordersMaterial, scene.groundMaterial},
                              wallMesh, floorDepth,
                              {GroundGenerator::PlaygroundCenter(), 0, GroundGenerator::HOLE_INITIAL_OFFSET_Z});
}

GameObject* MakeGround(GameScene& scene, const std::shared_ptr<Mesh>& wallMesh) {
    const int groundLayer = Physics::NameToLayer("Ground");
    GameObject* first = Ground("FirstGround", scene, groundLayer);
    GameObject* second = Ground("SecondGround", scene, groundLayer);
    GameObject* path = Ground("ConnectingPath", scene, groundLayer);
    GameObject* sea = Visual("BackSea", std::make_shared<Mesh>(), scene.backSeaMaterial);
    sea->transform().SetPosition(scene.content.sea.position);
    for (GameObject* o : {first, second, path, sea}) o->SetActive(true);

    GameObject* object = Inactive("GroundGenerator");
    auto* g = object->AddComponent<GroundGenerator>();
    g->sea = scene.content.sea.settings;
    g->firstGroundMeshFilter = first->GetComponent<MeshFilter>();
    g->firstGroundMeshCollider = first->GetComponent<MeshCollider>();
    g->secondGroundMeshFilter = second->GetComponent<MeshFilter>();
    g->secondGroundMeshCollider = second->GetComponent<MeshCollider>();
    g->connectingPathMeshFilter = path->GetComponent<MeshFilter>();
    g->connectingPathMeshCollider = path->GetComponent<MeshCollider>();
    g->backSeaMeshFilter = sea->GetComponent<MeshFilter>();
    g->holeMesh = wallMesh;
    g->holeTransform = &scene.hole->transform();
    return object;
}

GameObject* MakeGates(const GameScene& scene) {
    const GatesContent& c = scene.content.gates;
    // The level controller opens and closes the gates by their scale (to zero height), so the gates stand on
    // the ground and their size lives in a child.
    GameObject* gates = Inactive("Gates");
    gates->transform().SetPosition({c.position.x, 0, c.position.z});
    GameObject* leaf = Visual("Leaf", Primitives::Cube(), scene.bordersMaterial, &gates->transform());
    leaf->transform().SetLocalPosition({0, c.size.y / 2, 0});
    leaf->transform().SetLocalScale(c.size);
    leaf->AddComponent<BoxCollider>();
    leaf->SetActive(true);
    return gates;
}

GameObject* MakePathSpheres(const GameScene& scene) {
    const PathSpheresContent& c = scene.content.pathSpheres;
    GameObject* layout = Inactive("PathSpheresLayout");
    layout->transform().SetPosition(c.position);
    for (Vector3 offset : c.offsets) {
        GameObject* marker = GameObject::Create("PathSphere", &layout->transform());
        marker->transform().SetLocalPosition(offset);
        marker->transform().SetLocalScale(c.scale);
    }
    return layout;
}

GameObject* MakeCameraRig(const GameScene& scene) {
    const CameraContent& c = scene.content.camera;
    GameObject* rig = Inactive("CameraRig");
    rig->transform().SetEulerAngles(c.rigRotation);
    GameObject* cameraObject = GameObject::Create("Camera", &rig->transform());
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetFieldOfView(c.fieldOfView);
    auto* shake = cameraObject->AddComponent<CameraShake>();
    shake->settings = c.shake;
    auto* aspects = rig->AddComponent<CameraAspectSetuper>();
    aspects->aspectRatiosSettings = c.aspects;
    aspects->cameraRef = camera;
    auto* controller = rig->AddComponent<CameraController>();
    controller->movingSpeed = c.movingSpeed;
    controller->cameraShake = shake;
    controller->aspectSetuper = aspects;
    return rig;
}

GameObject* MakeControllers(GameScene& scene, GameObject& gates, GameObject& pathSpheres) {
    GameObject* object = Inactive("Game");
    // First, so the authored assets are ready before anyone reads them.
    object->AddComponent<Initialiser>()->m_InitObjects = {&scene.itemsDatabase};
    auto* colors = object->AddComponent<ColorsController>();
    colors->presetsList = scene.content.presets;
    colors->itemMaterial = scene.itemMaterial.get();
    colors->obstacleMaterial = scene.obstacleMaterial.get();
    colors->groundMaterial = scene.groundMaterial.get();
    colors->bordersMaterial = scene.bordersMaterial.get();
    colors->backSeaMaterial = scene.backSeaMaterial.get();
    auto* levels = object->AddComponent<LevelController>();
    levels->itemsDatabase = &scene.itemsDatabase;
    levels->levelsDatabase = &scene.content.levels;
    levels->gatesTransform = &gates.transform();
    levels->pathSpheresLayoutTransform = &pathSpheres.transform();
    auto* touch = object->AddComponent<TouchController>();
    touch->touchSens = scene.content.touchSens;
    touch->keySteerSpeed = scene.content.keySteerSpeed;
    auto* game = object->AddComponent<GameController>();
    game->audioSettings = &scene.content.audio;
    game->gameSettings = &scene.content.gameSettings;
    return object;
}

// The rate-us prompt counts every level-completed panel as one win.
void MakeRateUs(const GameScene& scene) {
    auto* rateUs = GameObject::Create("RateUsPopupController")->AddComponent<RateUsPopupController>();
    rateUs->SetSettings(scene.content.rateUs);
    scene.screens.controller->onLevelCompletedShown.Bind(*rateUs, &RateUsPopupController::AddEventCounter);
}

// The remote configuration controller with its authored settings; the service bootstrap comes with it.
GameObject* MakeRemoteConfig(const RemoteConfigContent& content) {
    GameObject* object = Inactive("FirebaseRemoteConfigController");
    auto* controller = object->AddComponent<FirebaseRemoteConfigController>();
    FirebaseRemoteConfigController::Settings& settings = controller->settings;
    settings._isLog = content.isLog;
    for (const auto& [key, value] : content.defaultData) settings.defaultData.push_back({key, value});
    for (const RemoteConfigContent::ValueCheck& check : content.onUpdatedAct) {
        OnInitAction& act = settings.onUpdatedAct.emplace_back();
        act.key = check.key;
        act.valueCheck = check.valueCheck;
        for (const MessageContent& m : check.action)
            act.action.Bind([m] {
                if (!Engine::Current().SendMessageToObject(m.object, m.message, m.text))
                    Debug::LogWarning("No object " + m.object + " takes the message " + m.message);
            });
    }
    return object;
}

// The ad network with the bundled feed (it takes the operator's server and key itself), the ad-break screen
// and the ads manager, which starts the network's initialisation as it is created.
GameObject* MakeAds(const GameScene& scene) {
    AdsSdkSettings network = AdsSdk::Get().Settings();
    network.bundledFeedPath = (scene.content.folder / "ads" / "house.json").string();
    AdsSdk::Get().Configure(std::move(network));

    LoadingScreenPopup::Build(scene.content.ads.adBreak);
    GameObject* object = Inactive("AdNetworksManager");
    auto* manager = object->AddComponent<AdNetworksManager>();
    manager->settings = scene.content.ads.manager;
    manager->settings.maxSdkKey = OperatorSettings::Current().adsSdkKey;
    return object;
}

// An event channel as its instance() would make it, but holding its authored settings before it wakes.
template <class T>
void MakeChannel(const typename T::Settings& settings) {
    GameObject* object = Inactive(ShortTypeName<T>());
    object->AddComponent<T>()->settings = settings;
    object->SetActive(true);
}

// The consent manager and both event channels exist from the start, so that they hear the consent plugin
// and the service bootstrap from the first frames.
void MakeServices(const ServicesContent& content) {
    GameObject* object = Inactive("GDPRConsent");
    auto* consent = object->AddComponent<GDPRConsent>();
    consent->settings = content.consent;
    // So that the engine's own analytics start the next run as this answer left them.
    consent->onAnalyticsConsent.Bind(&GDPRConsent::SetIsAnalyticsEnabledLastTime);
    object->SetActive(true);
    MakeChannel<FirebaseLogger>(content.analytics);
    MakeChannel<NetworkStatsSender>(content.stats);
}

void MakeSocialLogin(const ScreensLayout& screens) {
    auto* login = screens.socialLogin->AddComponent<ZellFacebookLoginButton>();
    screens.socialLoginButton->onClick.Bind(*login, &ZellFacebookLoginButton::Login);
}

// The ghosts live beside the store the run keeps its values in; a store in memory (tests, the contact sheet)
// keeps none.
std::filesystem::path StoreFolder() {
    const KeyValueStore* store = Prefs::Store();
    return store != nullptr && !store->Path().empty() ? store->Path().parent_path() : std::filesystem::path();
}

// The progress features beside the game, made last: they only watch the game and add screens of their own.
void MakeProgress(GameScene& scene) {
    scene.progress.Load(scene.content.progress, scene.content.levels.LevelsAmount());
    // A run that ended while it replayed an earlier level gives the player's own level back.
    if (std::optional<int> level = scene.progress.ReturnLevel()) {
        GameSettings::SetInt("current level", *level);
        scene.progress.SetReturnLevel(std::nullopt);
    }
    BuildProgressScreens({.records = &scene.progress,
                          .content = &scene.content.progress,
                          .dataDir = StoreFolder(),
                          .screens = &scene.screens,
                          .hole = &scene.hole->transform(),
                          .levels = &scene.content.levels,
                          .dailyRules = DailyRulesOf(scene.content),
                          .checkLevel = [&content = scene.content](const Level& level) {
                              return MadeLevelFault(content, level);
                          },
                          .developerRow = scene.developerRow});
}

}  // namespace

void BuildGameScene(GameScene& scene) {
    // Before anything else: the others may register their remote defaults with it as they are made.
    MakeRemoteConfig(scene.content.remoteConfig)->SetActive(true);
    MakeServices(scene.content.services);
    DefineLayers(scene.content.physics);
    MakeMaterials(scene);
    MakeItemPools(scene);
    std::shared_ptr<Mesh> wallMesh =
        HoleMeshes::Wall(scene.content.hole.rimSegments, scene.content.hole.depth);

    scene.hole = MakeHole(scene, wallMesh);
    GameObject* ground = MakeGround(scene, wallMesh);
    GameObject* borders = MakeBorders(scene);
    GameObject* gates = MakeGates(scene);
    GameObject* pathSpheres = MakePathSpheres(scene);
    GameObject* rig = MakeCameraRig(scene);
    GameObject* ads = MakeAds(scene);
    GameObject* controllers = MakeControllers(scene, *gates, *pathSpheres);
    // Created in the order their creation steps rely on one another.
    for (GameObject* o : {scene.hole, ground, borders, gates, pathSpheres, rig, ads, controllers})
        o->SetActive(true);
    scene.screens =
        BuildGameScreens({.audioSettings = &scene.content.audio, .developerRow = scene.developerRow});
    MakeRateUs(scene);
    MakeSocialLogin(scene.screens);
    MakeProgress(scene);
}
