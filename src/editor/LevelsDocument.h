#pragma once
// content/levels.json as the editor holds it: each level's placements as values to edit, beside the JSON
// they were read from, so that writing the file again changes only the lines of what was edited. The file
// keeps the shape tools/levelgen.py gives it (keys in their order, one space of indent), which an ordered
// JSON dumped with an indent of one reproduces byte for byte.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelData.h"

struct EditorItem {
    Level::ItemSave value;
    nlohmann::ordered_json source;  // as read; written again while `value` is what it says
};

struct EditorLevel {
    nlohmann::ordered_json source;  // the level's record as read, its items aside (a new level: empty)
    std::vector<EditorItem> items;
};

struct LevelsDocument {
    nlohmann::ordered_json root;  // the file as read; its "levels" are written from `levels`
    std::vector<EditorLevel> levels;
    // "pathSpheres": the offsets are edited like items; where they start and their size are not.
    Vector3 pathSpheresPosition;
    Vector3 pathSpheresScale = Vector3::One();
    std::vector<Vector3> pathSphereOffsets;
    nlohmann::ordered_json pathSphereSources;
};

struct OpenedLevels {
    LevelsDocument document;
    std::string error;  // the file cannot be read as JSON levels at all
};
// Reads what it can of every placement: a field that breaks a rule keeps its text in the source and a
// stand-in value (the checks name the fault), so that a file with errors opens and is never rewritten
// where it was not edited.
OpenedLevels ReadLevelsDocument(const std::filesystem::path& file);
OpenedLevels ParseLevelsDocument(const std::string& text, const std::string& name);

// One placement as the file writes it: item, type, position, rotation, scale, isStatic when set.
nlohmann::ordered_json ItemJson(const EditorItem& item);
nlohmann::ordered_json LevelJson(const EditorLevel& level);
nlohmann::ordered_json PathSpheresJson(const LevelsDocument& document);
// The whole file's text, ending in a newline.
std::string LevelsText(const LevelsDocument& document);

// Placements as they stand in the game: the same record, item by item.
Level ToLevel(const EditorLevel& level);
