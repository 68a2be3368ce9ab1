// The shipped content loads, and each kind of authored fault is caught with a message naming the file,
// the record and the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/GameContent.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

// Each test works on a copy of the shipped content in a temporary folder, so files can be broken
// without touching the originals.
class GameContentTest : public ::testing::Test {
protected:
    void SetUp() override { CopyShippedContent(); }

    // A fresh copy of the shipped content in `folder`.
    void CopyShippedContent() {
        // The old copy goes first: copying onto existing files is an error by default, and a file
        // edited earlier must not remain.
        std::filesystem::remove_all(folder);
        std::filesystem::copy(ShippedContentDir(), folder, std::filesystem::copy_options::recursive);
    }

    // Loads the copy after `edit` changed one of its files.
    std::string ErrorAfter(const std::string& file, const std::function<void(nlohmann::json&)>& edit) {
        nlohmann::json json;
        {
            // The inner block closes the file before it is opened again for writing.
            std::ifstream in(folder / file);
            json = nlohmann::json::parse(in);
        }
        edit(json);
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the content is loaded.
        std::ofstream(folder / file) << json.dump();
        return LoadGameContent(folder).error;
    }

    TempDir temp;
    // Built from `temp`, which must therefore be declared before it.
    std::filesystem::path folder = temp.path / "content";
};

TEST_F(GameContentTest, ShippedContentLoads) {
    LoadedContent loaded = LoadGameContent(ShippedContentDir());
    ASSERT_EQ(loaded.error, "");
    const GameContent& c = loaded.content;
    // Levels, presets and aspects have lower bounds, so content may grow without changing this
    // test; the items must number exactly four.
    EXPECT_GE(c.levels.LevelsAmount(), 15);
    EXPECT_EQ(c.items.size(), 4u);
    EXPECT_GE(c.presets.size(), 6u);
    EXPECT_GE(c.camera.aspects.size(), 5u);
    EXPECT_FALSE(c.pathSpheres.offsets.empty());
}

// WCAG's relative luminance of the colour a material shows at full light (its emission added).
float Luminance(const MaterialSave& m) {
    Color c = m.albedo;
    // The sum may exceed 1 in a channel; the limit in `linear` brings it back to what a screen can
    // show.
    if (m.emissionEnabled) c = {c.r + m.emission.r, c.g + m.emission.g, c.b + m.emission.b, 1};
    auto linear = [](float v) {
        v = std::min(v, 1.0f);
        // Undoes the sRGB encoding, which is a straight line for dark values and a power curve
        // above them, because luminance is a sum over linear light.
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    // The weights add up to 1, so white gives 1 and black gives 0.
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
        EXPECT_LT(obstacle, item) << "preset " << i + 1;
        // WCAG adds 0.05 to both sides before dividing. An item at 0.40 and an obstacle at 0.10
        // give 0.45 / 0.15 = 3, which just passes.
        EXPECT_GE((item + 0.05f) / (obstacle + 0.05f), 3.0f) << "preset " << i + 1;
    }
}

// One fault: the file to change, the change itself, and the pieces of text that must all occur in
// the error. Edits index from 0 while messages count from 1, so levels[2], items[1] is "level 3",
// "item 2".
struct FaultCase {
    const char* name;
    const char* file;
    std::function<void(nlohmann::json&)> edit;
    std::vector<std::string> mentions;
};

TEST_F(GameContentTest, FaultsNameFileRecordAndField) {
    // Each edit is meant to break a single rule, so that the message can be tied to it. Some
    // values sit just past a limit: 22 rim segments put a quarter turn at 5.5 segments, so no rim
    // point falls on that axis, and a countdown of 2.5 ticks is a number but not a whole one.
    const std::vector<FaultCase> cases = {
        {"remote default without a key",
         "remote_config.json",
         [](auto& j) { j["defaultData"][1]["key"] = ""; },
         {"remote_config.json", "default 2", "\"key\""}},
        {"value check sending to no object",
         "remote_config.json",
         [](auto& j) {
             // The whole list is replaced by one check whose only message has text but no
             // \"object\", so both counters in the error stand at 1.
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
             // Three plain numbers in braces become a JSON array; the x of 9 is what puts the item
             // outside.
             j["levels"][0]["items"][0]["position"] = {9, 0.2, 3};
         },
         {"level 1", "item 1", "\"position\"", "outside"}},
        {"too wide for the hole",
         "levels.json",
         [](auto& j) {
             // Only the width in x and z grows, as that is what has to fit through the hole; the
             // height stays at 1.
             j["levels"][0]["items"][0]["scale"] = {1.2, 1, 1.2};
         },
         {"level 1", "item 1", "\"scale\""}},
        {"first stage without normal items",
         "levels.json",
         [](auto& j) {
             // Every item with a z below 9.5 becomes an obstacle, which leaves the first stage
             // nothing to collect. Items further on stay as they are, so the second stage is not
             // the one reported.
             auto& items = j["levels"][4]["items"];
             for (auto& item : items)
                 if (item["position"][2].template get<float>() < 9.5f) item["type"] = "Obstacle";
         },
         {"level 5", "\"items\"", "first stage"}},
        {"second stage without normal items",
         "levels.json",
         [](auto& j) {
             // The counterpart for the far end: items with a z above 15.5 become obstacles and the
             // first stage is left alone.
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
             j["items"][1]["shape"] = "Cube";
             // The name is changed along with the shape, so the entry is consistent in itself and
             // the repeated shape is what gets reported.
             j["items"][1]["name"] = "Box";
         },
         {"items.json", "item 2", "\"shape\""}},
        {"negative gates size",
         "game.json",
         [](auto& j) {
             // Only the first component is negative; the other two are ordinary sizes, so a check
             // of each component is needed to catch it.
             j["gates"]["size"] = {-1.3, 0.5, 0.12};
         },
         {"game.json", "gates", "\"size\""}},
        {"gates away from the path",
         "game.json",
         [](auto& j) {
             // The size is left alone and only the place changes, so the error has to come from
             // the comparison with the path.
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
        // A fresh copy for every case, since ErrorAfter leaves its edit on disk and an earlier
        // fault would otherwise be reported in place of this one.
        CopyShippedContent();
        std::string error = ErrorAfter(c.file, c.edit);
        // A fault that loads without error ends the test here; a missing mention is only recorded,
        // so one run shows all the messages that fall short.
        ASSERT_NE(error, "") << c.name;
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << c.name << ": " << error;
    }
}

// The parser itself refuses such numbers; the message must still say where the number stands.
TEST_F(GameContentTest, ANumberBeyondTheDoubleRangeNamesFileRecordAndField) {
    std::string text;
    {
        std::ifstream in(folder / "levels.json");
        // The empty braces are the end-of-stream iterator, so the whole file is read.
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    nlohmann::json json = nlohmann::json::parse(text);
    // A double cannot hold 1e400, so the JSON value cannot carry it. A number easy to find is
    // stored first and swapped in the text afterwards.
    json["levels"][1]["items"][2]["scale"][1] = 123456.0;
    text = json.dump();
    // The writer gives a floating-point value its decimal part, so the text holds exactly these 8
    // characters.
    text.replace(text.find("123456.0"), 8, "1e400");
    std::ofstream(folder / "levels.json") << text;
    const std::string error = LoadGameContent(folder).error;
    // Indices 1 and 2 of the edit appear as level 2 and item 3, as in the faults above, although
    // here the number is refused while the text is still being parsed.
    for (const char* mention : {"levels.json", "level 2", "item 3", "\"scale\"", "finite"})
        EXPECT_NE(error.find(mention), std::string::npos) << error;
}

TEST_F(GameContentTest, MissingFileIsNamed) {
    // Removes the file from the test's own copy, leaving the others in place, so the missing one
    // is the only fault to report.
    std::filesystem::remove(folder / "presets.json");
    std::string error = LoadGameContent(folder).error;
    EXPECT_NE(error.find("presets.json"), std::string::npos) << error;
}

}  // namespace
