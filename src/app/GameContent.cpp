/*
 * Turns the content folder's JSON files into one LoadedContent, with one reader per file, each
 * checking values as it takes them. A broken rule calls Fail, which throws a ContentError;
 * LoadGameContent catches it and hands the caller its text, so a load stops at the first fault.
 * Levels work differently: CheckLevel gathers every problem it meets in a level, and ReadLevel
 * throws just the first. Order matters once, as the item templates have to be read before the
 * levels that are checked against them. The ground generator's dimensions set the limits for
 * placements, gates and path spheres.
 */
#include "app/GameContent.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/ContentReader.h"
#include "core/HoleMeshes.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/render/Mesh.h"

namespace {

// Bounds along z: the first playground runs from 0 to FIRST_END, the connecting path from there to
// SECOND_START, and the second playground on to LEVEL_END. Placements, gates, path spheres and the
// stage counts all depend on them.
constexpr float FIRST_END = GroundGenerator::PLAYGROUND_HEIGHT;                                       // 9.5
constexpr float SECOND_START = GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET;  // 15.5
constexpr float LEVEL_END = SECOND_START + GroundGenerator::PLAYGROUND_HEIGHT;                        // 25
// A day in seconds, 86400: the longest cooldown ReadServices accepts.
constexpr float MAX_STATS_COOLDOWN = 24 * 3600;

// Reads a text field through an enum's own parser. The allowed names serve only the error message,
// so they have to be kept in step with the parser by hand.
template <class T>
T ParseOr(const ContentRecord& r, std::string_view field, std::optional<T> (*parse)(std::string_view),
          std::string_view allowed) {
    std::optional<T> value = parse(r.Text(field));
    if (!value) r.Fail(field, "must be one of " + std::string(allowed));
    // Reached only with a value, since Fail throws; if it ever returned, this would dereference an
    // empty optional.
    return *value;
}

Level::Item ReadShape(const ContentRecord& r, std::string_view field) {
    return ParseOr<Level::Item>(r, field, ParseItemShape, "Cube, Sphere, Cylinder, Piramide");
}


// Checks what one placement can show by itself. Whether its shape has a pool, and whether each
// stage has a normal item, is left to CheckLevel. The scale is checked before the position because
// the position test uses the footprint that the scale gives.
Level::ItemSave ReadPlacement(const ContentRecord& r) {
    Level::ItemSave p;
    p.item = ReadShape(r, "item");
    p.type = ParseOr<ItemKind>(r, "type", ParseItemKind, "Normal, Obstacle");
    p.position = r.Vec3("position");
    p.rotation = r.Vec3In("rotation", Vector3::One() * -360, Vector3::One() * 360, Vector3::Zero());
    p.scale = r.Vec3("scale", Vector3::One());
    p.isStatic = r.Bool("isStatic", false);

    // The smallest and the largest axis stand for all three: a scale of (1, 0.005, 1) fails on its
    // minimum, (1, 3.5, 1) on its maximum.
    if (std::min({p.scale.x, p.scale.y, p.scale.z}) < 0.01f ||
        std::max({p.scale.x, p.scale.y, p.scale.z}) > 3)
        r.Fail("scale", "must lie in 0.01 .. 3 on every axis");
    // The radius must stay strictly below the hole's 0.5. A cube scaled 0.7 on x and z has a
    // radius of about 0.495 and passes; at 0.71 it is about 0.502 and fails. A sphere fails from
    // 1.0 on. Height plays no part.
    if (FootprintRadius(p.item, p.scale) >= GroundGenerator::HOLE_DIAMETER / 2)
        r.Fail("scale", "makes the item too wide to fall through the 1.0-wide hole");

    const Vector3 at = p.position;
    const float half = FootprintRadius(p.item, p.scale);
    // The item's centre alone decides whether the narrow path limits apply, both ends included.
    // There x is held to a band 1 wide, so an item with a radius of 0.3 may stand at most 0.2 from
    // the path's centre line. With its centre at z 9.4 it is still judged by the playground's full
    // width.
    bool onPath = at.z >= FIRST_END && at.z <= SECOND_START;
    float minX = onPath ? GroundGenerator::PlaygroundCenter() - 0.5f : 0.0f;
    float maxX = onPath ? GroundGenerator::PlaygroundCenter() + 0.5f : GroundGenerator::PLAYGROUND_WIDTH;
    // The footprint has to fit on x and z, while y limits only the item's position, not its top.
    // On z the test is against the whole level, so an item may reach across the border between a
    // playground and the path.
    bool inside = at.x - half >= minX && at.x + half <= maxX && at.z - half >= 0 &&
                  at.z + half <= LEVEL_END && at.y >= 0 && at.y <= 3;
    if (!inside) r.Fail("position", "lies outside the level area");
    return p;
}

// The strict form of CheckLevel, for loading: the first problem becomes the error and the rest are
// dropped, so a level gets through only when it has none.
Level ReadLevel(const ContentRecord& r, const std::set<Level::Item>& pooled) {
    CheckedLevel checked = CheckLevel(r, pooled);
    if (!checked.problems.empty()) throw ContentError(checked.problems.front().message);
    return checked.level;
}

std::vector<ItemTemplateContent> ReadItems(const std::filesystem::path& folder) {
    nlohmann::json json = ContentRecord::ReadFile(folder / "items.json");
    ContentRecord root(json, (folder / "items.json").string());
    std::vector<ItemTemplateContent> items;
    std::set<std::string> names;
    for (const ContentRecord& r : root.Records("items", "item")) {
        ItemTemplateContent t;
        t.shape = ReadShape(r, "shape");
        t.name = r.Text("name");
        // insert reports false in its second member when the name is already in the set, so one
        // call both tests and records it.
        if (t.name.empty() || !names.insert(t.name).second)
            r.Fail("name", "must be a unique, non-empty text");
        // With the loop after the records, this leaves exactly one template per shape: here a
        // second one is refused, there a missing one.
        for (const auto& other : items)
            if (other.shape == t.shape) r.Fail("shape", "is already given by an earlier item");
        t.poolSize = r.Int("poolSize", 1, 500);
        t.mass = r.FloatIn("mass", 0.01f, 100);
        t.drag = r.FloatIn("drag", 0, 10);
        t.angularDrag = r.FloatIn("angularDrag", 0, 10);
        items.push_back(t);
    }
    // The level controller takes each shape's pool by the shape: every shape needs its own entry.
    for (int index = 0; index < ITEM_SHAPE_COUNT; ++index) {
        // The cast needs the shapes to be numbered from 0 without gaps up to ITEM_SHAPE_COUNT - 1.
        const auto shape = static_cast<Level::Item>(index);
        if (std::none_of(items.begin(), items.end(), [&](auto& t) { return t.shape == shape; }))
            root.Fail("items",
                      "must hold one entry for each shape; " + std::string(ToString(shape)) + " has none");
    }
    return items;
}

// Needs content.items filled already: the shapes found there are the ones a level may place.
void ReadLevels(const std::filesystem::path& folder, GameContent& content) {
    nlohmann::json json = ContentRecord::ReadFile(folder / "levels.json");
    ContentRecord root(json, (folder / "levels.json").string());
    std::set<Level::Item> pooled;
    for (const auto& t : content.items) pooled.insert(t.shape);
    for (const ContentRecord& r : root.Records("levels", "level"))
        content.levels.levels.push_back(ReadLevel(r, pooled));
    if (content.levels.levels.empty()) root.Fail("levels", "must hold at least one level");

    // The path spheres live in levels.json too, so a load that skips the levels leaves them at
    // their defaults as well.
    content.pathSpheres = ReadPathSpheres(root.Child("pathSpheres"));
}

// A missing emission colour keeps MaterialSave's own default, and one that is given is read and
// checked even when emission is switched off.
MaterialSave ReadMaterial(const ContentRecord& preset, std::string_view field) {
    ContentRecord r = preset.Child(field);
    MaterialSave save;
    save.albedo = r.Colour("albedo");
    save.emissionEnabled = r.Bool("emissionEnabled", false);
    if (r.Has("emission")) save.emission = r.Colour("emission");
    return save;
}

// The five materials fill a ColorsPreset by position, so their order here must match the order of
// its members.
std::vector<ColorsPreset> ReadPresets(const std::filesystem::path& folder) {
    nlohmann::json json = ContentRecord::ReadFile(folder / "presets.json");
    ContentRecord root(json, (folder / "presets.json").string());
    std::vector<ColorsPreset> presets;
    for (const ContentRecord& r : root.Records("presets", "preset"))
        presets.push_back({ReadMaterial(r, "item"), ReadMaterial(r, "obstacle"), ReadMaterial(r, "ground"),
                           ReadMaterial(r, "borders"), ReadMaterial(r, "backSea")});
    if (presets.empty()) root.Fail("presets", "must hold at least one preset");
    return presets;
}

void ReadCamera(const ContentRecord& r, CameraContent& camera) {
    camera.fieldOfView = r.FloatIn("fieldOfView", 10, 120);
    camera.rigRotation = r.Vec3In("rigRotation", Vector3::One() * -360, Vector3::One() * 360);
    camera.movingSpeed = r.FloatIn("movingSpeed", 0.1f, 100);
    for (const ContentRecord& row : r.Records("aspects", "row")) {
        CameraAspectSetuper::AspectRatioSettings s;
        s.ratioLabel = row.Text("label", "new ratio");
        s.aspectRatio = row.FloatIn("ratio", 0.05f, 20);
        s.cameraOffset = row.Vec3In("offset", Vector3::One() * -100, Vector3::One() * 100);
        // Rows keep the file's order; they are neither sorted nor checked for repeated ratios or
        // labels.
        camera.aspects.push_back(s);
    }
    if (camera.aspects.empty()) r.Fail("aspects", "must hold at least one row: the aspect table is empty");
    ContentRecord shake = r.Child("shake");
    camera.shake.magnitude = shake.FloatIn("magnitude", 0, 100);
    camera.shake.roughness = shake.FloatIn("roughness", 0, 1000);
    camera.shake.fadeInDuration = shake.FloatIn("fadeIn", 0, 60);
    camera.shake.fadeOutDuration = shake.FloatIn("fadeOut", 0, 60);
    // Both influences lie in 0 to 10 on each axis and count as 1 when left out.
    camera.shake.positionInfluence =
        shake.Vec3In("positionInfluence", {}, Vector3::One() * 10, Vector3::One());
    camera.shake.rotationInfluence =
        shake.Vec3In("rotationInfluence", {}, Vector3::One() * 10, Vector3::One());
}

void ReadPhysics(const ContentRecord& r, PhysicsContent& physics) {
    physics.layers = r.TextList("layers");
    // The set serves two ends: looking up names for the ignore pairs, and finding repeats, as it
    // holds each name once. A list of three with one name given twice leaves two in the set, and
    // the sizes differ.
    std::set<std::string> known(physics.layers.begin(), physics.layers.end());
    // The test for an empty list has to come first, since front() on an empty vector is undefined.
    if (physics.layers.empty() || physics.layers.front() != "Default")
        r.Fail("layers", "must begin with \"Default\"");
    if (known.size() != physics.layers.size()) r.Fail("layers", "must not name a layer twice");
    if (!known.contains("Absorbing")) r.Fail("layers", "must include \"Absorbing\"");
    if (physics.layers.size() > 32) r.Fail("layers", "must hold at most 32 layers");
    // Pairs are read after the layer list has passed, so each name can be looked up in it. A pair
    // may name one layer twice, and repeated pairs are kept.
    for (const ContentRecord& pair : r.Records("ignore", "pair")) {
        std::string a = pair.Text("a"), b = pair.Text("b");
        if (!known.contains(a)) pair.Fail("a", "names no declared layer");
        if (!known.contains(b)) pair.Fail("b", "names no declared layer");
        physics.ignore.emplace_back(a, b);
    }
}

// A font is a file of the system's, not of the content: a missing one falls back to the one that ships
// with the build's packages, with a warning, rather than stopping the game.
std::string FontFile(const std::string& wanted, const std::string& fallback) {
    // With an error code the file test reports trouble instead of throwing. A filesystem exception
    // would be neither of the two kinds LoadGameContent catches, and would end the load without an
    // error text. A path that cannot be examined therefore counts as a missing font.
    std::error_code error;
    if (std::filesystem::is_regular_file(wanted, error)) return wanted;
    Debug::LogWarning("game.json: the font " + wanted + " is not there; using " + fallback);
    return fallback;
}

void ReadGame(const std::filesystem::path& folder, GameContent& content) {
    nlohmann::json json = ContentRecord::ReadFile(folder / "game.json");
    ContentRecord root(json, (folder / "game.json").string());

    ContentRecord hole = root.Child("hole");
    content.hole.rimSegments = hole.Int("rimSegments", 8, 128);
    // The range alone would let 10 through; with this rule the counts are 8, 12, 16 and so on up
    // to 128.
    if (content.hole.rimSegments % 4 != 0) hole.Fail("rimSegments", "must be a multiple of 4");
    content.hole.depth = hole.FloatIn("depth", 0.2f, 20);
    content.hole.absorbForce = hole.FloatIn("absorbForce", 0, 1000);
    content.hole.triggerRadius = hole.FloatIn("triggerRadius", 0.1f, 5);
    content.hole.triggerHeight = hole.FloatIn("triggerHeight", 0.1f, 10);
    // The walls are made from these numbers; their rim must suit the playgrounds' cut.
    std::string rim =
        GroundGenerator::CheckHoleMesh(*HoleMeshes::Wall(content.hole.rimSegments, content.hole.depth));
    // CheckHoleMesh answers with an empty text when the mesh fits. The mesh is built from the two
    // numbers checked above and is used for this test only.
    if (!rim.empty()) hole.Fail("rimSegments", "give a wall mesh that cannot be used: " + rim);

    ContentRecord touch = root.Child("touch");
    content.touchSens = touch.FloatIn("touchSens", 0.05f, 20);
    // The last argument is the value already in the content, so a file without the field keeps the
    // built-in speed.
    content.keySteerSpeed = touch.FloatIn("keySteerSpeed", 0.1f, 50, content.keySteerSpeed);

    // Without this block both built-in fonts stay. With it, they are the fallbacks: each is passed
    // to FontFile before the result overwrites it.
    if (root.Has("fonts")) {
        ContentRecord fonts = root.Child("fonts");
        content.fonts.bold = FontFile(fonts.Text("bold"), content.fonts.bold);
        content.fonts.regular = FontFile(fonts.Text("regular"), content.fonts.regular);
    }

    ContentRecord sea = root.Child("sea");
    // An alias into the content, so the assignments below fill content.sea directly.
    GroundGenerator::SeaSettings& settings = content.sea.settings;
    settings.size = sea.Vec2("size");
    if (settings.size.x < 0 || settings.size.y < 0 || settings.size.x > 200 || settings.size.y > 200)
        sea.Fail("size", "must lie in 0 .. 200 on both axes");
    settings.edgeSize = sea.FloatIn("edgeSize", 0.05f, 50);
    settings.smooth = sea.FloatIn("smooth", -100, 100);
    settings.smoothScale = sea.FloatIn("smoothScale", -100, 100);
    settings.animationSpeed = sea.FloatIn("animationSpeed", -100, 100);
    content.sea.position = sea.Vec3In("position", Vector3::One() * -100, Vector3::One() * 100);

    ReadCamera(root.Child("camera"), content.camera);

    content.gates = ReadGates(root.Child("gates"));

    ContentRecord audio = root.Child("audio");
    content.audio.itemAbsorbedClip = audio.Text("itemAbsorbedClip");
    content.audio.gameOverClip = audio.Text("gameOverClip");
    content.audio.gameWinClip = audio.Text("gameWinClip");
    content.audio.soundCooldown = audio.FloatIn("soundCooldown", 0, 10);
    content.audio.hasSounds = audio.Bool("hasSounds", true);
    content.audio.hasMusic = audio.Bool("hasMusic", true);
    content.musicTracks = audio.TextList("musicTracks");

    content.gameSettings.reviveCountDownTime = root.Child("game").FloatIn("reviveCountDownTime", 1, 60);

    ReadPhysics(root.Child("physics"), content.physics);
}

// Fills the rate-us popup's own settings in place. The upper limit on secondsToNextShowing,
// 100000000, is a little over three years and fits a 32-bit int.
void ReadRating(const std::filesystem::path& folder, RateUsPopupController::Settings& rateUs) {
    nlohmann::json json = ContentRecord::ReadFile(folder / "rating.json");
    ContentRecord root(json, (folder / "rating.json").string());
    ContentRecord record = root.Child("rateUs");
    rateUs.showAfterEventCounted = record.Int("showAfterEventCounted", 0, 1000000);
    rateUs.secondsToNextShowing = record.Int("secondsToNextShowing", 0, 100000000);
    rateUs.isSaveEventCountingBetweenSessions = record.Bool("isSaveEventCountingBetweenSessions", false);
    rateUs.isTriggerOnStart = record.Bool("isTriggerOnStart", false);
    rateUs.isDebug = record.Bool("isDebug", false);
    rateUs.isLog = record.Bool("isLog", true);
}

RemoteConfigContent ReadRemoteConfig(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "remote_config.json";
    nlohmann::json json = ContentRecord::ReadFile(file);
    ContentRecord root(json, file.string());
    RemoteConfigContent remote;
    remote.isLog = root.Bool("isLog", false);
    for (const ContentRecord& r : root.Records("defaultData", "default")) {
        std::string key = r.Text("key");
        if (key.empty()) r.Fail("key", "must not be empty");
        // Defaults are kept as a list in file order, and a key given twice appears twice.
        remote.defaultData.emplace_back(std::move(key), r.Text("value"));
    }
    for (const ContentRecord& r : root.Records("onUpdatedAct", "check")) {
        // The braces fill key, expected value and an action list that starts empty and is filled
        // below. An empty valueCheck is accepted, an empty key is not.
        RemoteConfigContent::ValueCheck check{r.Text("key"), r.Text("valueCheck"), {}};
        if (check.key.empty()) r.Fail("key", "must not be empty");
        for (const ContentRecord& m : r.Records("action", "message")) {
            MessageContent message{m.Text("object"), m.Text("message"), m.Text("text", "")};
            if (message.object.empty()) m.Fail("object", "must name a scene object");
            if (message.message.empty()) m.Fail("message", "must name a message");
            check.action.push_back(std::move(message));
        }
        remote.onUpdatedAct.push_back(std::move(check));
    }
    return remote;
}

// Most fields pass their current value as the default, so one left out of the file keeps what
// ServicesContent starts with.
ServicesContent ReadServices(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "services.json";
    nlohmann::json json = ContentRecord::ReadFile(file);
    ContentRecord root(json, file.string());
    ServicesContent services;

    const ContentRecord consent = root.Child("consent");
    services.consent.isLog = consent.Bool("isLog", services.consent.isLog);
    // May be left empty. The check below takes the bytes as unsigned, because with a signed char
    // the bytes of UTF-8 text from 0x80 up would be negative and be refused as below 0x20.
    services.consent.publisherID = consent.Text("publisherID", "");
    // The identifier goes into the plugin's call and into log lines as it stands.
    if (std::ranges::any_of(services.consent.publisherID,
                            [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        consent.Fail("publisherID", "must hold no control characters");

    const ContentRecord analytics = root.Child("analytics");
    services.analytics._isLog = analytics.Bool("isLog", services.analytics._isLog);
    services.analytics.isDependencyResolve =
        analytics.Bool("isDependencyResolve", services.analytics.isDependencyResolve);
    services.analytics.isIgnoreConsent = analytics.Bool("isIgnoreConsent", services.analytics.isIgnoreConsent);

    const ContentRecord stats = root.Child("stats");
    services.stats._isLog = stats.Bool("isLog", services.stats._isLog);
    services.stats._cooldown = stats.FloatIn("cooldown", 0, MAX_STATS_COOLDOWN, services.stats._cooldown);
    services.stats._isIgnoreOnCooldown = stats.Bool("isIgnoreOnCooldown", services.stats._isIgnoreOnCooldown);
    services.stats.isIgnoreConsent = stats.Bool("isIgnoreConsent", services.stats.isIgnoreConsent);
    return services;
}


// Limits the level numbers of the star times and, at three stars a level, the stars a skin can ask
// for: 300000.
constexpr int MAX_PROGRESS_LEVEL = 100000;

// The skins of the progress features and each level's star times: every level's times rise from three
// stars to two, and the skins' ids differ, the first (the default) free.
ProgressContent ReadProgress(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / ProgressContent::FILE_NAME;
    nlohmann::json json = ContentRecord::ReadFile(file);
    ContentRecord root(json, file.string());
    ProgressContent progress;
    for (const ContentRecord& r : root.Records("starTimes", "record")) {
        // The times of a level the file no longer holds wait unused, so that cutting levels (or a
        // generator run with fewer) leaves the content valid.
        const int level = r.Int("level", 1, MAX_PROGRESS_LEVEL);
        const StarTimes times{r.FloatIn("threeStars", 0.1f, ProgressRecords::MAX_SECONDS),
                              r.FloatIn("twoStars", 0.1f, ProgressRecords::MAX_SECONDS)};
        // Equal times are accepted: 20 and 20 pass, 20 for three stars and 19 for two fail.
        if (times.twoStars < times.threeStars) r.Fail("twoStars", "must be at least \"threeStars\"");
        if (!progress.starTimes.emplace(level, times).second) r.Fail("level", "is given twice");
    }
    for (const ContentRecord& r : root.Records("skins", "skin")) {
        HoleSkin skin;
        skin.id = r.Text("id");
        // find_first_not_of gives npos when every character is allowed, and also for an empty
        // text, which is why emptiness has its own test.
        if (skin.id.empty() || skin.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
            r.Fail("id", "must be lower-case letters, digits and _");
        // Looks only among the skins already added, so it must run before this one is pushed at
        // the end of the loop.
        if (progress.Skin(skin.id) != nullptr) r.Fail("id", "is given twice");
        skin.name = r.Text("name");
        skin.starsNeeded = r.Int("starsNeeded", 0, 3 * MAX_PROGRESS_LEVEL);
        // The list is empty only while the first skin is being read. Later skins may need 0 stars
        // too.
        if (progress.skins.empty() && skin.starsNeeded != 0) r.Fail("starsNeeded", "must be 0 for the first skin");
        skin.main = r.Colour("main");
        skin.accent = r.Colour("accent");
        const std::string pattern = r.Text("pattern");
        bool known = false;
        // Patterns are matched by their ToString text. A new one has to be added to this list and
        // to the message below, or content naming it is refused.
        for (SkinPattern p : {SkinPattern::Solid, SkinPattern::Stripes, SkinPattern::Dashes, SkinPattern::Halves})
            if (ToString(p) == pattern) {
                skin.pattern = p;
                known = true;
            }
        if (!known) r.Fail("pattern", "must be one of Solid, Stripes, Dashes, Halves");
        progress.skins.push_back(std::move(skin));
    }
    if (progress.skins.empty()) root.Fail("skins", "must hold at least the default skin");
    return progress;
}

}  // namespace

float FootprintRadius(Level::Item shape, Vector3 scale) {
    bool round = shape == Level::Item::Sphere || shape == Level::Item::Cylinder;
    return round ? std::max(scale.x, scale.z) * 0.5f
                 : std::sqrt(scale.x * scale.x + scale.z * scale.z) * 0.5f;
}

// The position may lie from 9 to 10 on z, half a unit either side of the playground's end.
// Position and size are limited separately, so their sum is not tested.
GatesContent ReadGates(const ContentRecord& gates) {
    GatesContent read;
    // The gates close the first playground's far end: across the path's mouth, standing on the ground.
    read.position = gates.Vec3In("position", {0, 0, FIRST_END - 0.5f},
                                 {GroundGenerator::PLAYGROUND_WIDTH, 3, FIRST_END + 0.5f});
    read.size = gates.Vec3In("size", Vector3::One() * 0.01f, {GroundGenerator::PLAYGROUND_WIDTH, 3, 1});
    return read;
}

PathSpheresContent ReadPathSpheres(const ContentRecord& spheres) {
    PathSpheresContent read;
    read.position = spheres.Vec3("position");
    read.scale = spheres.Vec3In("scale", Vector3::One() * 0.01f, Vector3::One() * 3);
    // For a sphere this holds x and z below 1, though the range above allows 3; only y can use the
    // rest of it.
    if (FootprintRadius(Level::Item::Sphere, read.scale) >= 0.5f)
        spheres.Fail("scale", "makes the spheres too wide to fall through the hole");
    read.offsets = spheres.Vec3List("offsets");
    for (Vector3 offset : read.offsets) {
        // Offsets are relative to the position, and only the sums are tested. With the position at
        // z 10, an offset of 5 gives 15 and passes, while 6 gives 16, past the path's end at 15.5.
        // It is the centre that must lie on the path, as the sphere's width is not added. An empty
        // list passes.
        Vector3 at = read.position + offset;
        if (at.z < FIRST_END || at.z > SECOND_START ||
            std::fabs(at.x - GroundGenerator::PlaygroundCenter()) > 0.5f)
            spheres.Fail("offsets", "place a sphere off the connecting path");
    }
    return read;
}

// Returns the level together with its problems, each carrying the item's index in the file, or -1
// when it concerns the whole level. Only a ContentError is turned into a problem; other exceptions
// go on to the caller.
CheckedLevel CheckLevel(const ContentRecord& r, const std::set<Level::Item>& pooled) {
    CheckedLevel checked;
    // Each rule is checked on its own and the check goes on, so that every broken one is listed.
    auto check = [&](int item, auto&& rule) {
        try {
            rule();
            return true;
        } catch (const ContentError& e) {
            checked.problems.push_back({item, e.what()});
            return false;
        }
    };
    check(-1, [&] { checked.level.editorName = r.Text("name", ""); });
    std::vector<ContentRecord> items;
    // Without a readable list there is nothing to count, and going on would add two misleading
    // problems about stages with no normal item.
    if (!check(-1, [&] { items = r.Records("items", "item"); })) return checked;
    int first = 0, second = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const ContentRecord& item = items[i];
        check(static_cast<int>(i), [&] {
            Level::ItemSave p = ReadPlacement(item);
            if (!pooled.contains(p.item)) item.Fail("item", "names a shape that items.json has no pool for");
            if (p.type == ItemKind::Normal) {
                // Each comparison adds 0 or 1. Both are strict, so a normal item on the path, from
                // 9.5 to 15.5 with the ends included, counts for neither stage. A placement that
                // failed above never gets here, so a stage whose only normal item is broken is
                // also reported as having none.
                first += p.position.z < FIRST_END;
                second += p.position.z > SECOND_START;
            }
            // Comes last, so the level holds just the items that passed. After a problem its
            // indices can differ from the file's.
            checked.level.items.push_back(p);
        });
    }
    check(-1, [&] {
        if (first == 0) r.Fail("items", "give the first stage no normal item");
    });
    check(-1, [&] {
        if (second == 0) r.Fail("items", "give the second stage no normal item");
    });
    return checked;
}

// Callers must look at the error before using the content: after a fault, what was read up to that
// point is still in it and the rest has its defaults.
LoadedContent LoadGameContent(const std::filesystem::path& folder, LevelsFile levels) {
    LoadedContent loaded;
    loaded.content.folder = folder;
    try {
        // Items first: the levels are checked against the pools they name.
        loaded.content.items = ReadItems(folder);
        if (levels == LevelsFile::Read) ReadLevels(folder, loaded.content);
        loaded.content.presets = ReadPresets(folder);
        ReadGame(folder, loaded.content);
        ReadRating(folder, loaded.content.rateUs);
        loaded.content.remoteConfig = ReadRemoteConfig(folder);
        loaded.content.ads = ReadAdsContent(folder);
        loaded.content.services = ReadServices(folder);
        loaded.content.progress = ReadProgress(folder);
    } catch (const ContentError& e) {
        loaded.error = e.what();
    } catch (const nlohmann::json::exception& e) {
        // Catches what the JSON library throws itself, as opposed to a rule broken in a reader.
        // The prefix marks the text as a content fault.
        loaded.error = std::string("content: ") + e.what();
    }
    return loaded;
}
