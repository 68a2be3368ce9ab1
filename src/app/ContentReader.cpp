/*
 * Turns JSON into typed values, throwing a ContentError at the first thing that is wrong. ReadFile
 * parses the document; records then wrap its objects, and Records and Child descend into it while
 * extending the location text used in messages. The typed readers go through Field, which rejects
 * a missing field, and report through Fail, so their errors share one form. Records refer to the
 * parsed JSON instead of copying it, so the document must outlive every record made from it.
 */
#include "app/ContentReader.h"

#include <cmath>
#include <fstream>
#include <sstream>

// The location is moved into _where before the body runs, so the message must use the member, not
// the emptied parameter.
ContentRecord::ContentRecord(const nlohmann::json& value, std::string where)
    : _value(value), _where(std::move(where)) {
    if (!_value.is_object()) throw ContentError(_where + ": must be an object");
}

namespace {

// Finds the first number too large for a double, which the parser would otherwise report without saying
// where it stands. Everything else is accepted here and checked by the real parse.
class OverflowFinder final : public nlohmann::json::json_sax_t {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false stops the scan at the first error. For an error other than overflow the
    // token stays empty, which tells the caller to leave the text alone.
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        constexpr int NUMBER_OVERFLOW = 406;
        if (error.id == NUMBER_OVERFLOW) {
            end = position;
            this->token = token;
        }
        return false;
    }

    std::size_t end = 0;  // one past the number, in bytes
    std::string token;
};

// The text with every number beyond a double's range quoted, so that the record reading it reports it
// with its file, record and field like any other bad number.
std::string QuoteOverflowingNumbers(std::string text) {
    // Each pass quotes one number and scans again from the start; a quoted number is a string and
    // cannot overflow again, so the loop ends. In {"x": 1e999} the token is 5 bytes long and ends
    // at 11, so it starts at 6 and the text becomes {"x": "1e999"}. Float then rejects it by field
    // name.
    for (;;) {
        OverflowFinder finder;
        nlohmann::json::sax_parse(text, &finder);
        // An empty token means nothing is left to quote. The other two tests keep the subtraction
        // below from wrapping and the insertions inside the text.
        if (finder.token.empty() || finder.end < finder.token.size() || finder.end > text.size()) return text;
        const std::size_t start = finder.end - finder.token.size();
        if (text.compare(start, finder.token.size(), finder.token) != 0) return text;
        // The closing quote goes in first, because inserting at start would shift the end by one.
        text.insert(finder.end, 1, '"');
        text.insert(start, 1, '"');
    }
}

}  // namespace

nlohmann::json ContentRecord::ReadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw ContentError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << stream.rdbuf();
    // The JSON library's exceptions become ContentError here, so callers handle one type and the
    // message names the file.
    try {
        return nlohmann::json::parse(QuoteOverflowingNumbers(std::move(text).str()));
    } catch (const nlohmann::json::exception& e) {
        throw ContentError(file.string() + ": not valid JSON (" + e.what() + ")");
    }
}

// Produces, for instance, levels.json: level 3, item 2: "position" is missing. It does not return,
// so the readers carry on after a failed check without a return of their own.
void ContentRecord::Fail(std::string_view field, std::string_view problem) const {
    throw ContentError(_where + ": \"" + std::string(field) + "\" " + std::string(problem));
}

const nlohmann::json& ContentRecord::Field(std::string_view field) const {
    auto it = _value.find(field);
    if (it == _value.end()) Fail(field, "is missing");
    return *it;
}

float ContentRecord::Float(std::string_view field) const {
    const nlohmann::json& v = Field(field);
    if (!v.is_number()) Fail(field, "must be a finite number");
    double d = v.get<double>();
    // The limit of 1e30 lies well inside a float's range of about 3.4e38, so the cast below cannot
    // overflow.
    if (!std::isfinite(d) || std::fabs(d) > 1e30) Fail(field, "must be a finite number");
    return static_cast<float>(d);
}

// The fallback covers only an absent field. One that is present but wrong, an explicit null
// included, still throws.
float ContentRecord::Float(std::string_view field, float fallback) const {
    return Has(field) ? Float(field) : fallback;
}

float ContentRecord::FloatIn(std::string_view field, float min, float max) const {
    float v = Float(field);
    // Both ends are allowed, and the comparison uses the value already narrowed to float.
    if (v < min || v > max) Fail(field, "must lie in " + std::to_string(min) + " .. " + std::to_string(max));
    return v;
}

// The fallback is returned as it is, without being held to min and max.
float ContentRecord::FloatIn(std::string_view field, float min, float max, float fallback) const {
    return Has(field) ? FloatIn(field, min, max) : fallback;
}

int ContentRecord::Int(std::string_view field, int min, int max) const {
    const nlohmann::json& v = Field(field);
    // The JSON type decides, not the value: 5 passes, while 5.0 is stored as floating point and is
    // refused.
    if (!v.is_number_integer()) Fail(field, "must be a whole number");
    // Reading into a wider type first lets the range check catch 3000000000 before the cast to
    // int.
    auto n = v.get<long long>();
    if (n < min || n > max) Fail(field, "must lie in " + std::to_string(min) + " .. " + std::to_string(max));
    return static_cast<int>(n);
}

bool ContentRecord::Bool(std::string_view field, bool fallback) const {
    if (!Has(field)) return fallback;
    const nlohmann::json& v = Field(field);
    if (!v.is_boolean()) Fail(field, "must be true or false");
    return v.get<bool>();
}

// The limit counts bytes, not characters: 100 letters of two bytes each just fit. The length is
// checked by reference, so an oversized text is not copied first.
std::string ContentRecord::Text(std::string_view field) const {
    const nlohmann::json& v = Field(field);
    if (!v.is_string()) Fail(field, "must be a text");
    // Names are copied into every pool copy and every log line; nothing authored needs more.
    if (v.get_ref<const std::string&>().size() > MAX_TEXT_BYTES)
        Fail(field, "must be a text of at most " + std::to_string(MAX_TEXT_BYTES) + " bytes");
    return v.get<std::string>();
}

std::string ContentRecord::Text(std::string_view field, std::string_view fallback) const {
    return Has(field) ? Text(field) : std::string(fallback);
}

namespace {
// Stream output drops trailing zeros, giving 0.5 where std::to_string would give 0.500000.
std::string NumberText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string Vec3Text(Vector3 v) {
    return "[" + NumberText(v.x) + ", " + NumberText(v.y) + ", " + NumberText(v.z) + "]";
}

// The same limits as Float, but as a yes or no, so list readers can word their own error. The type
// test must come first, since get<double> throws the library's own exception on a text.
bool IsFiniteNumber(const nlohmann::json& e) {
    return e.is_number() && std::isfinite(e.get<double>()) && std::fabs(e.get<double>()) <= 1e30;
}
}  // namespace

// The count must match exactly; Vec2 and Vec3 index the result without checking its size.
std::vector<float> ContentRecord::Numbers(std::string_view field, size_t count) const {
    const nlohmann::json& v = Field(field);
    std::string problem = "must be " + std::to_string(count) + " finite numbers";
    if (!v.is_array() || v.size() != count) Fail(field, problem);
    std::vector<float> out;
    for (const auto& e : v) {
        if (!IsFiniteNumber(e)) Fail(field, problem);
        out.push_back(static_cast<float>(e.get<double>()));
    }
    return out;
}

// An empty list is valid and gives an empty vector. Bad entries are counted from 1, so a fault at
// index 1 is reported as entry 2.
std::vector<Vector3> ContentRecord::Vec3List(std::string_view field) const {
    const nlohmann::json& v = Field(field);
    if (!v.is_array()) Fail(field, "must be a list of [x, y, z]");
    std::vector<Vector3> out;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& e = v[i];
        bool ok = e.is_array() && e.size() == 3 && IsFiniteNumber(e[0]) && IsFiniteNumber(e[1]) &&
                  IsFiniteNumber(e[2]);
        if (!ok) Fail(field, "entry " + std::to_string(i + 1) + " must be 3 finite numbers");
        out.push_back({e[0].get<float>(), e[1].get<float>(), e[2].get<float>()});
    }
    return out;
}

// One bad element rejects the whole list; empty texts and duplicates are kept in order.
std::vector<std::string> ContentRecord::TextList(std::string_view field) const {
    const nlohmann::json& v = Field(field);
    if (!v.is_array()) Fail(field, "must be a list of texts");
    std::vector<std::string> out;
    for (const auto& e : v) {
        if (!e.is_string() || e.get_ref<const std::string&>().size() > MAX_TEXT_BYTES)
            Fail(field, "must be a list of texts of at most " + std::to_string(MAX_TEXT_BYTES) + " bytes");
        out.push_back(e.get<std::string>());
    }
    return out;
}

Vector3 ContentRecord::Vec3(std::string_view field) const {
    auto n = Numbers(field, 3);
    return {n[0], n[1], n[2]};
}

Vector3 ContentRecord::Vec3(std::string_view field, Vector3 fallback) const {
    return Has(field) ? Vec3(field) : fallback;
}

Vector3 ContentRecord::Vec3In(std::string_view field, Vector3 min, Vector3 max) const {
    const Vector3 v = Vec3(field);
    // Each axis is compared on its own, so a single one outside its bounds fails the vector.
    if (v.x < min.x || v.y < min.y || v.z < min.z || v.x > max.x || v.y > max.y || v.z > max.z)
        Fail(field, "must lie in " + Vec3Text(min) + " .. " + Vec3Text(max));
    return v;
}

Vector3 ContentRecord::Vec3In(std::string_view field, Vector3 min, Vector3 max, Vector3 fallback) const {
    return Has(field) ? Vec3In(field, min, max) : fallback;
}

Vector2 ContentRecord::Vec2(std::string_view field) const {
    auto n = Numbers(field, 2);
    return {n[0], n[1]};
}

Color ContentRecord::Colour(std::string_view field) const {
    const nlohmann::json& v = Field(field);
    if (v.is_string()) {
        std::string hex = v.get<std::string>();
        // The length test guards hex[0], and the digit test starts after the #. Together they
        // leave std::stoul only 6 or 8 hex digits, which it can always convert.
        bool ok = (hex.size() == 7 || hex.size() == 9) && hex[0] == '#' &&
                  hex.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) Fail(field, "must be a colour written #RRGGBB or #RRGGBBAA");
        unsigned long rgba = std::stoul(hex.substr(1), nullptr, 16);
        if (hex.size() == 7) return Color::FromHex(static_cast<unsigned>(rgba));
        // With eight digits the lowest byte is alpha: #11223380 passes 0x112233 to FromHex and
        // sets alpha to 128 / 255, about 0.5.
        Color c = Color::FromHex(static_cast<unsigned>(rgba >> 8));
        c.a = static_cast<float>(rgba & 0xFF) / 255.0f;
        return c;
    }
    Fail(field, "must be a colour written #RRGGBB or #RRGGBBAA");
}

// With the label "item", a record at "levels.json: level 3" names its first element "levels.json:
// level 3, item 1". An element that is not an object throws from the constructor under that name.
std::vector<ContentRecord> ContentRecord::Records(std::string_view field, std::string_view label) const {
    const nlohmann::json& v = Field(field);
    if (!v.is_array()) Fail(field, "must be a list");
    std::vector<ContentRecord> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out.emplace_back(v[i], _where + ", " + std::string(label) + " " + std::to_string(i + 1));
    return out;
}

// A missing field is reported at this record's location, while a value that is not an object is
// reported at the child's.
ContentRecord ContentRecord::Child(std::string_view field) const {
    return ContentRecord(Field(field), _where + ", " + std::string(field));
}
