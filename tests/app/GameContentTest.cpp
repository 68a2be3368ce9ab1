// The shipped content loads, and each kind of authored fault is caught with a message naming the file,
// the record and the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/ContentReader.h"
#include "app/GameContent.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

// Gives each test its own copy of the shipped content to damage. GoogleTest builds a new fixture
// object per test, so edits do not reach the next test. Inside one test they do add up, and a loop
// over several faults has to call CopyShippedContent or Restore between them.
class GameContentTest : public ::testing::Test {
protected:
    void SetUp() override { CopyShippedContent(); }

    // A fresh copy of the shipped content in `folder`.
    void CopyShippedContent() {
        // The old copy goes first because a plain recursive copy reports an error on files that
        // already exist. On the first call there is nothing to remove, which is no error.
        std::filesystem::remove_all(folder);
        std::filesystem::copy(ShippedContentDir(), folder, std::filesystem::copy_options::recursive);
    }

    // Loads the copy after `edit` changed one of its files.
    std::string ErrorAfter(const std::string& file, const std::function<void(nlohmann::json&)>& edit,
                           LevelsFile levels = LevelsFile::Read) {
        // The file is read from the copy, not from the shipped folder, so an earlier edit that was
        // not undone is still in it.
        nlohmann::json json;
        {
            // The inner block closes the reader before the same file is opened for writing.
            std::ifstream in(folder / file);
            json = nlohmann::json::parse(in);
        }
        edit(json);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the content is loaded from it.
        std::ofstream(folder / file) << json.dump();
        return LoadGameContent(folder, levels).error;
    }

    // Puts one file of the copy back as shipped.
    void Restore(const std::string& file) {
        // The edited file is still in place, so without overwrite_existing the copy would fail.
        // This undoes an edit to one file without copying the whole folder again.
        std::filesystem::copy_file(ShippedContentDir() / file, folder / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    TempDir temp;
    // Built from temp.path, so temp has to be declared before it. The folder itself appears only
    // when SetUp copies the content.
    std::filesystem::path folder = temp.path / "content";
};

TEST_F(GameContentTest, ShippedContentLoads) {
    LoadedContent loaded = LoadGameContent(ShippedContentDir());
    ASSERT_EQ(loaded.error, "");
    const GameContent& c = loaded.content;
    // Levels, presets and aspects may grow, so they have lower bounds. The item count is exact,
    // because a shape without an entry and a shape with two are both faults.
    EXPECT_GE(c.levels.LevelsAmount(), 15);
    EXPECT_EQ(c.items.size(), 4u);
    EXPECT_GE(c.presets.size(), 6u);
    EXPECT_GE(c.camera.aspects.size(), 5u);
    EXPECT_FALSE(c.pathSpheres.offsets.empty());
}

// WCAG's relative luminance of the colour a material shows at full light (its emission added).
float Luminance(const MaterialSave& m) {
    Color c = m.albedo;
    // The sum may go above 1 in a channel; the conversion below clips it there.
    if (m.emissionEnabled) c = {c.r + m.emission.r, c.g + m.emission.g, c.b + m.emission.b, 1};
    // Undoes the sRGB curve of one channel, since light adds up linearly and the stored values do
    // not. A stored 0.5 becomes about 0.214.
    auto linear = [](float v) {
        v = std::min(v, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    // The weights add up to 1, so full white gives 1 and black gives 0.
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

// Players who cannot tell the hues apart still see obstacles as clearly darker than the items: at least
// the 3:1 contrast asked of interface graphics, in every preset (the mark on obstacles adds to it).
TEST_F(GameContentTest, ObstaclesAreClearlyDarkerThanItemsInEveryPreset) {
    LoadedContent loaded = LoadGameContent(ShippedContentDir());
    ASSERT_EQ(loaded.error, "");
    for (size_t i = 0; i < loaded.content.presets.size(); ++i) {
        const ColorsPreset& preset = loaded.content.presets[i];
        const float item = Luminance(preset.item), obstacle = Luminance(preset.obstacle);
        // The ratio below would catch a swapped pair as well, but a failure here tells that the
        // two are the wrong way round and not merely too close.
        EXPECT_LT(obstacle, item) << "preset " << i + 1;
        // An item at luminance 0.5 allows an obstacle of at most about 0.133, as 0.55 / 0.183 is
        // 3. The added 0.05 keeps the division defined for a black obstacle.
        EXPECT_GE((item + 0.05f) / (obstacle + 0.05f), 3.0f) << "preset " << i + 1;
    }
}

// One authored fault: edit spoils the named file, and the loader's error must then contain each
// text in mentions, in whatever order. The name only labels a failing case.
struct FaultCase {
    const char* name;
    const char* file;
    std::function<void(nlohmann::json&)> edit;
    // Records are counted from 1 here, as the messages count them, while edit uses indexes from 0:
    // levels[2] is "level 3".
    std::vector<std::string> mentions;
};

TEST_F(GameContentTest, FaultsNameFileRecordAndField) {
    // An edit should leave the rest of the content valid, or the loader may stop at a different
    // fault and the mentions will not match. The field names carry their quotes, so they match the
    // quoted name in the message and not a stray word. The row called "not json" stores a JSON
    // string holding one brace, so the file still parses but its root is no object.
    const std::vector<FaultCase> cases = {
        {"remote default without a key",
         "remote_config.json",
         [](auto& j) { j["defaultData"][1]["key"] = ""; },
         {"remote_config.json", "default 2", "\"key\""}},
        {"value check sending to no object",
         "remote_config.json",
         [](auto& j) {
             // Key, value and message are all filled in, which leaves the absent object as the
             // fault to report.
             j["onUpdatedAct"] =
                 nlohmann::json::parse(R"([{"key": "k", "valueCheck": "v", "action": [{"message": "m"}]}])");
         },
         {"remote_config.json", "check 1", "message 1", "\"object\""}},
        {"unknown shape",
         "levels.json",
         [](auto& j) { j["levels"][2]["items"][1]["item"] = "Donut"; },
         {"levels.json", "level 3", "item 2", "\"item\""}},
        {"unknown type",
         "levels.json",
         [](auto& j) { j["levels"][0]["items"][0]["type"] = "Bomb"; },
         {"level 1", "item 1", "\"type\""}},
        {"missing field",
         "levels.json",
         [](auto& j) { j["levels"][1]["items"][3].erase("position"); },
         {"level 2", "item 4", "\"position\"", "missing"}},
        {"not finite",
         "levels.json",
         [](auto& j) { j["levels"][0]["items"][0]["position"][0] = 1e300; },
         {"level 1", "item 1", "\"position\"", "finite"}},
        {"outside the area",
         "levels.json",
         [](auto& j) {
             // Only x is out of place: 9 lies beyond the playground's width of 5.5, while height
             // and depth are ordinary.
             j["levels"][0]["items"][0]["position"] = {9, 0.2, 3};
         },
         {"level 1", "item 1", "\"position\"", "outside"}},
        {"too wide for the hole",
         "levels.json",
         [](auto& j) {
             // Only the two horizontal sizes grow, since they decide whether the item fits the
             // hole; the height stays at 1.
             j["levels"][0]["items"][0]["scale"] = {1.2, 1, 1.2};
         },
         {"level 1", "item 1", "\"scale\""}},
        {"first stage without normal items",
         "levels.json",
         [](auto& j) {
             // Items nearer than z 9.5, where the path starts, make up the first stage. They
             // become obstacles instead of being erased, so the stage still has items but none to
             // collect. The references matter: a copy of the list or of an item would leave the
             // file unchanged.
             auto& items = j["levels"][4]["items"];
             for (auto& item : items)
                 if (item["position"][2].template get<float>() < 9.5f) item["type"] = "Obstacle";
         },
         {"level 5", "\"items\"", "first stage"}},
        {"second stage without normal items",
         "levels.json",
         [](auto& j) {
             // The same for the items past z 15.5, where the path ends and the second stage
             // begins.
             auto& items = j["levels"][2]["items"];
             for (auto& item : items)
                 if (item["position"][2].template get<float>() > 15.5f) item["type"] = "Obstacle";
         },
         {"level 3", "\"items\"", "second stage"}},
        {"shape without a pool",
         "items.json",
         [](auto& j) { j["items"].erase(3); },
         {"items.json", "\"items\"", "Piramide"}},
        {"shape given twice",
         "items.json",
         [](auto& j) {
             // The first item must already be the Cube for the repeat to be reported at item 2.
             j["items"][1]["shape"] = "Cube";
             j["items"][1]["name"] = "Box";
         },
         {"items.json", "item 2", "\"shape\""}},
        {"negative gates size",
         "game.json",
         [](auto& j) {
             // Only the first size is bad; 0.5 and 0.12 lie within the limits of 3 and 1 tested
             // further down.
             j["gates"]["size"] = {-1.3, 0.5, 0.12};
         },
         {"game.json", "gates", "\"size\""}},
        {"gates away from the path",
         "game.json",
         [](auto& j) {
             // x and height are fine. z is the fault, as the gates may stand only between 9 and
             // 10.
             j["gates"]["position"] = {2.75, 0.25, 20};
         },
         {"game.json", "gates", "\"position\""}},
        {"huge item name",
         "items.json",
         [](auto& j) { j["items"][0]["name"] = std::string(1 << 20, 'x'); },
         {"items.json", "item 1", "\"name\"", "at most"}},
        {"long clip name",
         "game.json",
         [](auto& j) { j["audio"]["gameWinClip"] = std::string(300, 'w'); },
         {"game.json", "audio", "\"gameWinClip\""}},
        {"empty aspect table",
         "game.json",
         [](auto& j) { j["camera"]["aspects"] = nlohmann::json::array(); },
         {"game.json", "\"aspects\"", "empty"}},
        {"rim without axis points",
         "game.json",
         [](auto& j) { j["hole"]["rimSegments"] = 22; },
         {"game.json", "hole", "\"rimSegments\""}},
        {"bad colour",
         "presets.json",
         [](auto& j) { j["presets"][1]["ground"]["albedo"] = "#12345"; },
         {"presets.json", "preset 2", "ground", "\"albedo\""}},
        {"unknown layer",
         "game.json",
         [](auto& j) { j["physics"]["ignore"][0]["b"] = "Lava"; },
         {"game.json", "pair 1", "\"b\""}},
        {"not json", "items.json", [](auto& j) { j = "{"; }, {"items.json"}},
        {"default ad unit without identifier",
         "ads.json",
         [](auto& j) { j["units"]["rewarded"]["default"]["identifier"] = ""; },
         {"ads.json", "units, rewarded, default", "\"identifier\""}},
        {"two custom units of one name",
         "ads.json",
         [](auto& j) { j["units"]["banners"]["custom"].push_back(j["units"]["banners"]["custom"][0]); },
         {"ads.json", "banners, custom unit 2", "\"name\""}},
        {"banner position",
         "ads.json",
         [](auto& j) { j["units"]["banners"]["default"]["adPosition"] = "Left"; },
         {"ads.json", "banners, default", "\"adPosition\"", "Top or Bottom"}},
        {"negative pacing delay",
         "ads.json",
         [](auto& j) { j["units"]["interstitials"]["default"]["intervals"]["delayBetweenAds"] = -5; },
         {"ads.json", "interstitials, default, intervals", "\"delayBetweenAds\""}},
        {"negative seconds between rate-us prompts",
         "rating.json",
         [](auto& j) { j["rateUs"]["secondsToNextShowing"] = -1; },
         {"rating.json", "rateUs", "\"secondsToNextShowing\""}},
        {"negative stats cooldown",
         "services.json",
         [](auto& j) { j["stats"]["cooldown"] = -1; },
         {"services.json", "stats", "\"cooldown\""}},
        {"stats cooldown as text",
         "services.json",
         [](auto& j) { j["stats"]["cooldown"] = "10"; },
         {"services.json", "stats", "\"cooldown\"", "finite"}},
        {"analytics log switch as a number",
         "services.json",
         [](auto& j) { j["analytics"]["isLog"] = 1; },
         {"services.json", "analytics", "\"isLog\"", "true or false"}},
        {"publisher identifier with a line break",
         "services.json",
         [](auto& j) { j["consent"]["publisherID"] = "pub-1\nforged line"; },
         {"services.json", "consent", "\"publisherID\"", "control"}},
        {"no consent record",
         "services.json",
         [](auto& j) { j.erase("consent"); },
         {"services.json", "\"consent\"", "missing"}},
        {"ad-break countdown",
         "ads.json",
         [](auto& j) { j["adBreak"]["adsBreakCountingTicks"] = 2.5; },
         {"ads.json", "adBreak", "\"adsBreakCountingTicks\""}},
    };
    for (const FaultCase& c : cases) {
        // Cases touch different files, so a fault left over from the case before could be reported
        // in place of this one.
        CopyShippedContent();
        std::string error = ErrorAfter(c.file, c.edit);
        // A fault that loads without an error ends the test here, as the mentions would have
        // nothing to be looked up in.
        ASSERT_NE(error, "") << c.name;
        // The texts are searched one by one, so the wording between them can change without
        // breaking the test.
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << c.name << ": " << error;
    }
}

// One edge of one range check: the value at the limit loads, the next one beyond is refused naming the field.
struct RangeEdge {
    const char* file;
    // A JSON pointer with indexes from 0: /items/0/mass is the mass of the first item.
    const char* pointer;
    nlohmann::json limit;
    nlohmann::json beyond;
    // Runs on the parsed file before the value is set, for both the limit and the value beyond it.
    // Left empty, it is skipped, so most rows give only the four values above.
    std::function<void(nlohmann::json&)> prepare = {};
};

// The content reads numbers as 32-bit floats: the next value beyond a limit is the neighbouring float.
nlohmann::json AsRead(float v) {
    // A double holds each finite float exactly, so what is written to the file comes back as the
    // same float. A rounded value could land on the wrong side of the limit.
    return static_cast<double>(v);
}
RangeEdge Low(const char* file, const char* pointer, float min) {
    // For a minimum of 0 the value beyond is the smallest negative float, about -1.4e-45, so even
    // a check that is off by a tiny tolerance shows.
    return {file, pointer, AsRead(min), AsRead(std::nextafter(min, -std::numeric_limits<float>::infinity()))};
}
RangeEdge High(const char* file, const char* pointer, float max) {
    // For a maximum of 100 the value beyond is about 100.0000076, the next float up.
    return {file, pointer, AsRead(max), AsRead(std::nextafter(max, std::numeric_limits<float>::infinity()))};
}
RangeEdge LowInt(const char* file, const char* pointer, int min) {
    // Whole numbers have a plain neighbour: a minimum of 1 is tried with 1 and 0.
    return {file, pointer, min, min - 1};
}
RangeEdge HighInt(const char* file, const char* pointer, int max) {
    return {file, pointer, max, max + 1};
}

// The field a pointer ends in: its last part that is not an array index.
std::string FieldOf(const std::string& pointer) {
    // For /levels/0/items/0/scale/1 the parts are levels, 0, items, 0, scale and 1. Those made
    // only of digits are passed over, so the last one kept is scale.
    std::string field;
    size_t start = 0;
    while (start < pointer.size()) {
        // start stands on a slash, so the search begins one past it. At the last part find gives
        // npos, which min turns into the end of the text.
        const size_t end = std::min(pointer.find('/', start + 1), pointer.size());
        const std::string part = pointer.substr(start + 1, end - start - 1);
        if (part.find_first_not_of("0123456789") != std::string::npos) field = part;
        start = end;
    }
    // The quotes are those of the loader's messages. They also keep "timing" from being found
    // inside "timings".
    return "\"" + field + "\"";
}

TEST_F(GameContentTest, EveryRangeCheckTakesItsLimitAndRefusesTheNextValue) {
    const float width = 5.5f;  // the playground's
    // A sphere of diameter 0.5 in level 1: its edge, not its centre, must stay in the level's area.
    auto smallSphere = [](nlohmann::json& j) {
        // The shipped item is replaced in shape, size and place, so the limits tested do not
        // depend on what level 1 holds. A sphere reaches equally far in each direction, so the
        // rotation the item keeps does not move its edge.
        auto& item = j["levels"][0]["items"][0];
        item["item"] = "Sphere";
        item["scale"] = {0.5, 0.5, 0.5};
        // A place well inside the area, so only the coordinate set afterwards can be at fault.
        // With a radius of 0.25 and a width of 5.5, x may run from 0.25 to 5.25.
        item["position"] = {2.0, 0.5, 4.0};
    };
    auto sphereAt = [&](const char* pointer, float limit, float beyond) {
        // Carries smallSphere as the row's prepare step, which the shorter helpers above leave
        // empty.
        return RangeEdge{"levels.json", pointer, AsRead(limit), AsRead(beyond), smallSphere};
    };
    auto layers = [](int count) {
        // Four fixed names, filled up with Layer4, Layer5 and so on, so no two are alike. A count
        // of 32 ends with Layer31, and 33 adds Layer32.
        nlohmann::json list = {"Default", "Absorbing", "Ground", "Hole"};
        while (static_cast<int>(list.size()) < count) list.push_back("Layer" + std::to_string(list.size()));
        return list;
    };
    // Only a direction for nextafter: towards up gives the next larger float, towards -up the next
    // smaller.
    const float up = std::numeric_limits<float>::infinity();
    // A row tests one edge, so a field with a minimum and a maximum needs two. The path offsets
    // cannot use Low and High, because the check is on start plus offset: the smallest float below
    // 0 would vanish when added to 9.5. Their values beyond are therefore differences, such as the
    // float just under 9.5 minus 9.5, about -0.00000095, which adds back to exactly that float.
    const std::vector<RangeEdge> edges = {
        LowInt("items.json", "/items/0/poolSize", 1),
        HighInt("items.json", "/items/0/poolSize", 500),
        Low("items.json", "/items/0/mass", 0.01f),
        High("items.json", "/items/0/mass", 100),
        Low("items.json", "/items/0/drag", 0),
        High("items.json", "/items/0/drag", 10),
        Low("items.json", "/items/0/angularDrag", 0),
        High("items.json", "/items/0/angularDrag", 10),
        {"items.json", "/items/0/name", std::string(ContentRecord::MAX_TEXT_BYTES, 'n'),
         std::string(ContentRecord::MAX_TEXT_BYTES + 1, 'n')},

        Low("levels.json", "/levels/0/items/0/rotation/0", -360),
        High("levels.json", "/levels/0/items/0/rotation/2", 360),
        Low("levels.json", "/levels/0/items/0/scale/1", 0.01f),
        High("levels.json", "/levels/0/items/0/scale/1", 3),
        sphereAt("/levels/0/items/0/position/0", 0.25f, std::nextafter(0.25f, -up)),
        sphereAt("/levels/0/items/0/position/0", width - 0.25f, std::nextafter(width - 0.25f, up)),
        sphereAt("/levels/0/items/0/position/1", 0, std::nextafter(0.0f, -up)),
        sphereAt("/levels/0/items/0/position/1", 3, std::nextafter(3.0f, up)),
        sphereAt("/levels/0/items/0/position/2", 0.25f, std::nextafter(0.25f, -up)),
        sphereAt("/levels/0/items/0/position/2", 24.75f, std::nextafter(24.75f, up)),
        Low("levels.json", "/pathSpheres/scale/1", 0.01f),
        High("levels.json", "/pathSpheres/scale/1", 3),
        // Offsets from the spheres' start at z 9.5, the path's start; the path ends at 15.5.
        {"levels.json", "/pathSpheres/offsets/0/2", AsRead(0), AsRead(std::nextafter(9.5f, -up) - 9.5f)},
        {"levels.json", "/pathSpheres/offsets/0/2", AsRead(6), AsRead(std::nextafter(15.5f, up) - 9.5f)},
        // Half a unit either side of the path's centre line, x 2.75.
        {"levels.json", "/pathSpheres/offsets/0/0", AsRead(0.5f), AsRead(std::nextafter(3.25f, up) - 2.75f)},

        LowInt("game.json", "/hole/rimSegments", 8),
        HighInt("game.json", "/hole/rimSegments", 128),
        // Only multiples of 4 make a rim: the next one beyond the range is 4 away.
        {"game.json", "/hole/rimSegments", 8, 4},
        {"game.json", "/hole/rimSegments", 128, 132},
        Low("game.json", "/hole/depth", 0.2f),
        High("game.json", "/hole/depth", 20),
        Low("game.json", "/hole/absorbForce", 0),
        High("game.json", "/hole/absorbForce", 1000),
        Low("game.json", "/hole/triggerRadius", 0.1f),
        High("game.json", "/hole/triggerRadius", 5),
        Low("game.json", "/hole/triggerHeight", 0.1f),
        High("game.json", "/hole/triggerHeight", 10),
        Low("game.json", "/touch/touchSens", 0.05f),
        High("game.json", "/touch/touchSens", 20),
        Low("game.json", "/touch/keySteerSpeed", 0.1f),
        High("game.json", "/touch/keySteerSpeed", 50),
        Low("game.json", "/sea/size/0", 0),
        High("game.json", "/sea/size/1", 200),
        Low("game.json", "/sea/edgeSize", 0.05f),
        High("game.json", "/sea/edgeSize", 50),
        Low("game.json", "/sea/smooth", -100),
        High("game.json", "/sea/smooth", 100),
        Low("game.json", "/sea/smoothScale", -100),
        High("game.json", "/sea/smoothScale", 100),
        Low("game.json", "/sea/animationSpeed", -100),
        High("game.json", "/sea/animationSpeed", 100),
        Low("game.json", "/sea/position/0", -100),
        High("game.json", "/sea/position/2", 100),
        Low("game.json", "/camera/fieldOfView", 10),
        High("game.json", "/camera/fieldOfView", 120),
        Low("game.json", "/camera/rigRotation/0", -360),
        High("game.json", "/camera/rigRotation/1", 360),
        Low("game.json", "/camera/movingSpeed", 0.1f),
        High("game.json", "/camera/movingSpeed", 100),
        Low("game.json", "/camera/aspects/0/ratio", 0.05f),
        High("game.json", "/camera/aspects/0/ratio", 20),
        Low("game.json", "/camera/aspects/0/offset/1", -100),
        High("game.json", "/camera/aspects/0/offset/2", 100),
        Low("game.json", "/camera/shake/magnitude", 0),
        High("game.json", "/camera/shake/magnitude", 100),
        Low("game.json", "/camera/shake/roughness", 0),
        High("game.json", "/camera/shake/roughness", 1000),
        Low("game.json", "/camera/shake/fadeIn", 0),
        High("game.json", "/camera/shake/fadeIn", 60),
        Low("game.json", "/camera/shake/fadeOut", 0),
        High("game.json", "/camera/shake/fadeOut", 60),
        Low("game.json", "/camera/shake/positionInfluence/0", 0),
        High("game.json", "/camera/shake/positionInfluence/1", 10),
        Low("game.json", "/camera/shake/rotationInfluence/2", 0),
        High("game.json", "/camera/shake/rotationInfluence/0", 10),
        Low("game.json", "/gates/position/0", 0),
        High("game.json", "/gates/position/0", width),
        Low("game.json", "/gates/position/1", 0),
        High("game.json", "/gates/position/1", 3),
        Low("game.json", "/gates/position/2", 9),
        High("game.json", "/gates/position/2", 10),
        Low("game.json", "/gates/size/0", 0.01f),
        High("game.json", "/gates/size/0", width),
        High("game.json", "/gates/size/1", 3),
        High("game.json", "/gates/size/2", 1),
        Low("game.json", "/audio/soundCooldown", 0),
        High("game.json", "/audio/soundCooldown", 10),
        Low("game.json", "/game/reviveCountDownTime", 1),
        High("game.json", "/game/reviveCountDownTime", 60),
        {"game.json", "/physics/layers", layers(32), layers(33)},

        LowInt("rating.json", "/rateUs/showAfterEventCounted", 0),
        HighInt("rating.json", "/rateUs/showAfterEventCounted", 1000000),
        LowInt("rating.json", "/rateUs/secondsToNextShowing", 0),
        HighInt("rating.json", "/rateUs/secondsToNextShowing", 100000000),

        Low("services.json", "/stats/cooldown", 0),
        High("services.json", "/stats/cooldown", 24 * 3600),

        LowInt("progress.json", "/starTimes/0/level", 1),
        HighInt("progress.json", "/starTimes/0/level", 100000),
        Low("progress.json", "/starTimes/0/threeStars", 0.1f),
        // Two stars take at least as long as three: both at the top.
        {"progress.json", "/starTimes/0/threeStars", AsRead(24 * 3600),
         AsRead(std::nextafter(24 * 3600.0f, up)),
         [](auto& j) { j["starTimes"][0]["twoStars"] = 24 * 3600; }},
        High("progress.json", "/starTimes/0/twoStars", 24 * 3600),
        LowInt("progress.json", "/skins/1/starsNeeded", 0),
        HighInt("progress.json", "/skins/1/starsNeeded", 300000),

        Low("ads.json", "/units/interstitials/default/intervals/delayBetweenAds", 0),
        High("ads.json", "/units/interstitials/default/intervals/delayBetweenAds", 24 * 3600),
        Low("ads.json", "/units/interstitials/default/intervals/delayFirst", -1),
        High("ads.json", "/units/interstitials/default/intervals/delayFirst", 24 * 3600),
        Low("ads.json", "/adBreak/timings/timeToShow/timing", 0),
        High("ads.json", "/adBreak/timings/timeToShow/timing", 60),
        Low("ads.json", "/adBreak/timings/startingCount/timing", 0),
        High("ads.json", "/adBreak/timings/startingCount/timing", 99),
        Low("ads.json", "/units/interstitials/custom/0/adsBreakTimings/timeToShow/timing", 0),
        High("ads.json", "/units/interstitials/custom/0/adsBreakTimings/startingCount/timing", 99),
        Low("ads.json", "/adBreak/timeAdsBreakCounting", 0.01f),
        High("ads.json", "/adBreak/timeAdsBreakCounting", 60),
        LowInt("ads.json", "/adBreak/adsBreakCountingTicks", 0),
        HighInt("ads.json", "/adBreak/adsBreakCountingTicks", 99),
        LowInt("ads.json", "/adBreak/look/titleFontSize", 8),
        HighInt("ads.json", "/adBreak/look/titleFontSize", 400),
        LowInt("ads.json", "/adBreak/look/countdownFontSize", 8),
        HighInt("ads.json", "/adBreak/look/countdownFontSize", 600),
    };
    for (const RangeEdge& edge : edges) {
        // Puts file, pointer and limit in front of any failure in this pass, as the checks below
        // do not name the row themselves.
        SCOPED_TRACE(std::string(edge.file) + " " + edge.pointer + " = " + edge.limit.dump());
        // Levels are asked for only by rows that edit levels.json. One side has to be a
        // std::string, since two C strings would be compared by address.
        const LevelsFile levels =
            edge.file == std::string("levels.json") ? LevelsFile::Read : LevelsFile::Skip;
        // Makes the edit for one value. The inner function keeps a reference to that value, so it
        // must outlive the call; edge.limit and edge.beyond do.
        auto set = [&](const nlohmann::json& value) {
            return [&](nlohmann::json& j) {
                // Has to come first: smallSphere writes the whole position and would overwrite the
                // coordinate under test.
                if (edge.prepare) edge.prepare(j);
                j[nlohmann::json::json_pointer(edge.pointer)] = value;
            };
        };
        // No restore is needed between the two loads, because the second edit writes over the same
        // field and prepare sets the same values again.
        EXPECT_EQ(ErrorAfter(edge.file, set(edge.limit), levels), "") << "the limit itself";
        const std::string error = ErrorAfter(edge.file, set(edge.beyond), levels);
        // If the value is wrongly accepted the error is empty, nothing is found in it, and both
        // checks fail.
        EXPECT_NE(error.find(edge.file), std::string::npos) << edge.beyond.dump() << ": " << error;
        EXPECT_NE(error.find(FieldOf(edge.pointer)), std::string::npos)
            << edge.beyond.dump() << ": " << error;
        // Without this the refused value would stay in the file and make the later rows fail as
        // well.
        Restore(edge.file);
    }
}

// The parser itself refuses such numbers; the message must still say where the number stands.
TEST_F(GameContentTest, ANumberBeyondTheDoubleRangeNamesFileRecordAndField) {
    std::string text;
    {
        std::ifstream in(folder / "levels.json");
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    nlohmann::json json = nlohmann::json::parse(text);
    // A marker to find in the text, as a parsed number cannot hold 1e400: doubles end near
    // 1.8e308. Indexes 1 and 2 are level 2 and item 3 in the message.
    json["levels"][1]["items"][2]["scale"][1] = 123456.0;
    text = json.dump();
    // dump writes the marker as 123456.0, which is 8 characters. The first match is replaced, so
    // the same digits must not stand earlier in the file.
    text.replace(text.find("123456.0"), 8, "1e400");
    // Written as text and not through ErrorAfter, which would have to parse the file first and
    // would fail on this number.
    std::ofstream(folder / "levels.json") << text;
    const std::string error = LoadGameContent(folder).error;
    for (const char* mention : {"levels.json", "level 2", "item 3", "\"scale\"", "finite"})
        EXPECT_NE(error.find(mention), std::string::npos) << error;
}

TEST_F(GameContentTest, MissingFileIsNamed) {
    std::filesystem::remove(folder / "presets.json");
    // The loader has to answer with an error text here; an exception would fail the test.
    std::string error = LoadGameContent(folder).error;
    EXPECT_NE(error.find("presets.json"), std::string::npos) << error;
}

}  // namespace
