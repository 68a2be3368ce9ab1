#pragma once
// Typed reading of authored JSON with errors that name the file, the record and the field:
//   levels.json: level 3, item 2: "position" must be 3 finite numbers
#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One JSON object being read, with where it sits: "levels.json: level 3, item 2".
class ContentRecord {
public:
    static constexpr std::size_t MAX_TEXT_BYTES = 200;

    ContentRecord(const nlohmann::json& value, std::string where);

    // Reads the whole file; a missing, unreadable or malformed file is a ContentError.
    static nlohmann::json ReadFile(const std::filesystem::path& file);

    const nlohmann::json& Json() const { return _value; }
    bool Has(std::string_view field) const { return _value.contains(field); }

    [[noreturn]] void Fail(std::string_view field, std::string_view problem) const;

    float Float(std::string_view field) const;
    float Float(std::string_view field, float fallback) const;
    // Like Float, and also within [min, max].
    float FloatIn(std::string_view field, float min, float max) const;
    float FloatIn(std::string_view field, float min, float max, float fallback) const;
    int Int(std::string_view field, int min, int max) const;
    bool Bool(std::string_view field, bool fallback) const;
    // Texts hold at most MAX_TEXT_BYTES bytes.
    std::string Text(std::string_view field) const;
    std::string Text(std::string_view field, std::string_view fallback) const;
    Vector3 Vec3(std::string_view field) const;
    Vector3 Vec3(std::string_view field, Vector3 fallback) const;
    // Like Vec3, and each axis also within [min, max].
    Vector3 Vec3In(std::string_view field, Vector3 min, Vector3 max) const;
    Vector3 Vec3In(std::string_view field, Vector3 min, Vector3 max, Vector3 fallback) const;
    Vector2 Vec2(std::string_view field) const;
    std::vector<Vector3> Vec3List(std::string_view field) const;
    std::vector<std::string> TextList(std::string_view field) const;
    Color Colour(std::string_view field) const;
    // The elements of an array field, each as a record named "<label> <n>" (1-based).
    std::vector<ContentRecord> Records(std::string_view field, std::string_view label) const;
    ContentRecord Child(std::string_view field) const;

private:
    const nlohmann::json& Field(std::string_view field) const;
    std::vector<float> Numbers(std::string_view field, size_t count) const;

    const nlohmann::json& _value;
    std::string _where;
};
