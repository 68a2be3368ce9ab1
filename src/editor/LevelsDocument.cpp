/*
 * Turns the text of a levels file into editable values and back, so that unedited records come out
 * with the numbers they came in with. ReadLevelsDocument hands the file's text to
 * ParseLevelsDocument, which fills typed values and stores beside them the JSON each was read
 * from. On the way out, LevelsText starts from the stored root and replaces only the levels and
 * the path spheres' offsets. ItemJson decides per item whether the stored JSON still matches the
 * value, by reading it again with ReadItem, so reading and writing must agree on every fallback.
 */
#include "editor/LevelsDocument.h"

#include <cmath>
#include <optional>
#include <fstream>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// What the generator writes: millimetres.
double Rounded(float value) {
    // Widening to double first gives the short decimal: 0.1f is about 0.1000000015 as a double,
    // scales to 100.0000015, rounds to 100 and comes back as 0.1.
    return std::round(static_cast<double>(value) * 1000.0) / 1000.0;
}

Json Vec3Json(Vector3 v) {
    return Json::array({Rounded(v.x), Rounded(v.y), Rounded(v.z)});
}

// Three numbers, or nothing.
std::optional<Vector3> ReadVec3(const Json& value) {
    if (!value.is_array() || value.size() != 3) return std::nullopt;
    Vector3 v;
    for (size_t i = 0; i < 3; ++i) {
        if (!value[i].is_number()) return std::nullopt;
        (&v.x)[i] = value[i].get<float>();
    }
    return v;
}

// A missing field and a malformed one both give the fallback; the caller cannot tell them apart,
// but the item's source still can.
Vector3 Vec3Or(const Json& record, const char* field, Vector3 fallback) {
    auto it = record.find(field);
    return it == record.end() ? fallback : ReadVec3(*it).value_or(fallback);
}

// The parser is asked only about strings, since get<std::string>() throws on other JSON types. An
// unknown word gives the fallback, like a missing field.
template <class T>
T ParsedOr(const Json& record, const char* field, std::optional<T> (*parse)(std::string_view), T fallback) {
    auto it = record.find(field);
    if (it == record.end() || !it->is_string()) return fallback;
    return parse(it->get<std::string>()).value_or(fallback);
}

// Never fails: each unusable field takes its default, and a record that is no object gives a
// default item. The source is stored before that check, so such a record is kept too.
EditorItem ReadItem(const Json& record) {
    EditorItem item;
    item.source = record;
    if (!record.is_object()) return item;
    Level::ItemSave& v = item.value;
    v.item = ParsedOr<ItemShape>(record, "item", ParseItemShape, ItemShape::Cube);
    v.type = ParsedOr<ItemKind>(record, "type", ParseItemKind, ItemKind::Normal);
    v.position = Vec3Or(record, "position", Vector3::Zero());
    v.rotation = Vec3Or(record, "rotation", Vector3::Zero());
    v.scale = Vec3Or(record, "scale", Vector3::One());
    auto isStatic = record.find("isStatic");
    // The type test must precede get<bool>(), which throws on a number or a string; anything but a
    // literal true reads as false.
    v.isStatic = isStatic != record.end() && isStatic->is_boolean() && isStatic->get<bool>();
    return item;
}

// Exact on purpose of detecting edits: a change of 0.0001 counts, although Rounded would write the
// same number.
bool Same(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Has to cover each value that ReadItem fills. ItemJson would write the old source for an edit to
// a value not compared here.
bool Same(const Level::ItemSave& a, const Level::ItemSave& b) {
    return a.item == b.item && a.type == b.type && Same(a.position, b.position) && Same(a.rotation, b.rotation) &&
           Same(a.scale, b.scale) && a.isStatic == b.isStatic;
}

}  // namespace

// Failure is reported through `error`, with no levels filled in. Past the check of "levels",
// faults in single records are tolerated and replaced by defaults.
OpenedLevels ParseLevelsDocument(const std::string& text, const std::string& name) {
    OpenedLevels opened;
    LevelsDocument& doc = opened.document;
    try {
        doc.root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        opened.error = name + ": not JSON: " + e.what();
        return opened;
    }
    auto levels = doc.root.find("levels");
    if (!doc.root.is_object() || levels == doc.root.end() || !levels->is_array()) {
        opened.error = name + ": \"levels\" must be a list";
        return opened;
    }
    for (const Json& record : *levels) {
        EditorLevel level;
        // Holds the whole record, items included; LevelJson overwrites that list with the current
        // items.
        level.source = record;
        if (record.is_object() && record.contains("items") && record["items"].is_array())
            for (const Json& item : record["items"]) level.items.push_back(ReadItem(item));
        doc.levels.push_back(std::move(level));
    }
    if (auto spheres = doc.root.find("pathSpheres"); spheres != doc.root.end() && spheres->is_object()) {
        doc.pathSpheresPosition = Vec3Or(*spheres, "position", Vector3::Zero());
        doc.pathSpheresScale = Vec3Or(*spheres, "scale", Vector3::One());
        if (auto offsets = spheres->find("offsets"); offsets != spheres->end() && offsets->is_array()) {
            // Sources and offsets share their indices, which is why an unreadable offset still
            // adds a zero vector below instead of being skipped.
            doc.pathSphereSources = *offsets;
            for (const Json& offset : *offsets)
                doc.pathSphereOffsets.push_back(ReadVec3(offset).value_or(Vector3::Zero()));
        }
    }
    return opened;
}

// An empty file opens but gives empty text, which then fails as JSON in ParseLevelsDocument.
OpenedLevels ReadLevelsDocument(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        OpenedLevels opened;
        opened.error = "cannot read " + file.string();
        return opened;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseLevelsDocument(text.str(), file.string());
}

// A vector as written: each number that still holds its value keeps the text it was read as, so that a
// move changes the lines of the axes that moved and no others.
Json Vec3Written(Vector3 v, const Json& source) {
    Json written = Vec3Json(v);
    const std::optional<Vector3> read = ReadVec3(source);
    // With no readable source, as for a new item, all three axes are written rounded.
    if (!read) return written;
    // Copying the source element also keeps its number type: an integer 2 stays 2, where Rounded's
    // double would be dumped as 2.0.
    for (size_t i = 0; i < 3; ++i)
        if ((&read->x)[i] == (&v.x)[i]) written[i] = source[i];
    return written;
}

Json ItemJson(const EditorItem& item) {
    // An item still as it was read keeps its own text: numbers written as the generator wrote them, and a
    // faulty field as it stood.
    if (!item.source.is_null() && Same(ReadItem(item.source).value, item.value)) return item.source;
    const Level::ItemSave& v = item.value;
    const Json& source = item.source.is_object() ? item.source : Json::object();
    Json record = Json::object();
    record["item"] = std::string(ToString(v.item));
    record["type"] = std::string(ToString(v.type));
    // A missing key gives a null source, which Vec3Written takes as nothing to preserve.
    record["position"] = Vec3Written(v.position, source.value("position", Json()));
    record["rotation"] = Vec3Written(v.rotation, source.value("rotation", Json()));
    record["scale"] = Vec3Written(v.scale, source.value("scale", Json()));
    if (v.isStatic) record["isStatic"] = true;
    return record;
}

Json LevelJson(const EditorLevel& level) {
    // Assigning to a key that exists keeps its place in an ordered JSON, so the level's other keys
    // and their order survive; a new level gets "items" as its first key.
    Json record = level.source.is_object() ? level.source : Json::object();
    Json items = Json::array();
    for (const EditorItem& item : level.items) items.push_back(ItemJson(item));
    record["items"] = std::move(items);
    return record;
}

Json PathSpheresJson(const LevelsDocument& document) {
    Json spheres = document.root.value("pathSpheres", Json::object());
    Json offsets = Json::array();
    for (size_t i = 0; i < document.pathSphereOffsets.size(); ++i) {
        const Vector3 offset = document.pathSphereOffsets[i];
        // Offsets added past the end of the sources have no text to keep and are written rounded.
        offsets.push_back(i < document.pathSphereSources.size() ? Vec3Written(offset, document.pathSphereSources[i])
                                                                : Vec3Json(offset));
    }
    spheres["offsets"] = std::move(offsets);
    return spheres;
}

std::string LevelsText(const LevelsDocument& document) {
    Json root = document.root;
    // A file without path spheres gains the key only once there is an offset to write.
    if (root.contains("pathSpheres") || !document.pathSphereOffsets.empty())
        root["pathSpheres"] = PathSpheresJson(document);
    Json levels = Json::array();
    for (const EditorLevel& level : document.levels) levels.push_back(LevelJson(level));
    root["levels"] = std::move(levels);
    return root.dump(1) + "\n";
}

// Only the values are copied, not their JSON. A name that is missing or no string leaves the
// level's default name.
Level ToLevel(const EditorLevel& level) {
    Level out;
    if (level.source.is_object() && level.source.contains("name") && level.source["name"].is_string())
        out.editorName = level.source["name"].get<std::string>();
    for (const EditorItem& item : level.items) out.items.push_back(item.value);
    return out;
}
