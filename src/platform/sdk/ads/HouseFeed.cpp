/*
 * Turns the text of a feed into creatives, or into one error when the text as a whole is unusable.
 * Size and nesting are checked on the raw text, then it is parsed and its list of creatives is
 * walked. A reader made for each record fills one creative field by field and stops at the first
 * broken rule. That rule becomes a warning and the record is dropped, while the rest of the list
 * is still read. Failures travel as strings and empty optionals rather than exceptions.
 */
#include "platform/sdk/ads/HouseFeed.h"

#include <nlohmann/json.hpp>

#include "platform/engine/EscapedText.h"
#include "platform/framework/Localization.h"

namespace {

using Json = nlohmann::json;

// Deep nesting is refused before parsing, so no parser or destructor recursion depends on the feed.
int NestingDepth(std::string_view text) {
    // Brackets count only outside strings: {"a":[1]} gives 2, while {"a":"[["} gives 1.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take this below zero; the JSON parser rejects such text
            // afterwards.
            --depth;
        }
    }
    return deepest;
}

// The match is exact and case counts, so "Banner" gives no format.
std::optional<AdFormat> FormatFromText(std::string_view text) {
    if (text == "banner") return AdFormat::Banner;
    if (text == "interstitial") return AdFormat::Interstitial;
    if (text == "rewarded") return AdFormat::Rewarded;
    return std::nullopt;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Reads one creative; on a broken rule returns the field and the reason instead.
class CreativeReader {
public:
    // Only a reference is kept: the parsed document must outlive the reader.
    explicit CreativeReader(const Json& record) : _record(record) {}

    // Empty when the creative is usable.
    std::string Read(HouseCreative& out) {
        // The id is read first so that a warning about a later field can name the creative. On
        // failure the fields already read stay in out, and the caller must drop it.
        if (!_record.is_object()) return "is not an object";
        if (!Text("id", 1, 64, out.id)) return _problem;
        std::string format;
        if (!Text("format", 1, 16, format)) return _problem;
        auto parsed = FormatFromText(format);
        if (!parsed) return "\"format\" must be banner, interstitial or rewarded";
        out.format = *parsed;
        if (!OptionalText("title", HouseCreative::MAX_TITLE, out.title)) return _problem;
        if (!OptionalText("text", HouseCreative::MAX_TEXT, out.text)) return _problem;
        // Must follow the title and the text, which serve as the fallback for what a translation
        // leaves out.
        if (!Translations(out)) return _problem;
        if (!Colors(out)) return _problem;
        if (!Text("picture", 1, HouseCreative::MAX_ADDRESS, out.picture)) return _problem;
        // Two dots are refused anywhere, so a name such as "a..b.png" fails as well.
        if (out.picture.find("..") != std::string::npos)
            return "\"picture\" must not climb out of its folder";
        if (!Text("clickUrl", 1, HouseCreative::MAX_ADDRESS, out.clickUrl)) return _problem;
        if (!StartsWith(out.clickUrl, "https://") && !StartsWith(out.clickUrl, "http://"))
            return "\"clickUrl\" must be an http or https address";
        if (!Seconds(out.seconds)) return _problem;
        return {};
    }

private:
    // Returns false so that a check can record its reason and leave in one statement.
    bool Fail(std::string_view field, std::string_view reason) {
        _problem = "\"" + std::string(field) + "\" " + std::string(reason);
        return false;
    }

    bool Text(std::string_view field, size_t minLength, size_t maxLength, std::string& out) {
        auto it = _record.find(field);
        // An empty string is reported as missing, not as too short.
        if (it == _record.end() || (it->is_string() && it->get_ref<const std::string&>().empty()))
            return Fail(field, "is missing");
        return TextValue(field, *it, minLength, maxLength, out);
    }

    bool OptionalText(std::string_view field, size_t maxLength, std::string& out) {
        return OptionalTextIn(_record, field, maxLength, out);
    }

    bool OptionalTextIn(const Json& record, std::string_view field, size_t maxLength, std::string& out) {
        auto it = record.find(field);
        // An absent field leaves out untouched, so the default or the fallback already in it
        // stands.
        if (it == record.end()) return true;
        return TextValue(field, *it, 0, maxLength, out);
    }

    // "translations": language codes to a title and a text of their own; the interface's language takes
    // them, any other keeps the English ones. Every entry keeps the rules, whichever is shown.
    bool Translations(HouseCreative& out) {
        auto it = _record.find("translations");
        if (it == _record.end()) return true;
        if (!it->is_object()) return Fail("translations", "must be an object of language codes");
        for (const auto& [language, words] : it->items()) {
            if (!words.is_object()) return Fail("translations." + language, "must be an object");
            // Each entry starts from the creative's own words, so one that gives only a title
            // keeps the untranslated text.
            std::string title = out.title, text = out.text;
            if (!OptionalTextIn(words, "title", HouseCreative::MAX_TITLE, title) ||
                !OptionalTextIn(words, "text", HouseCreative::MAX_TEXT, text)) {
                // Puts the language in front of the inner reason, as in "translations.de": "title"
                // must be text.
                _problem = "\"translations." + language + "\": " + _problem;
                return false;
            }
            if (language == Localization::Language()) {
                out.title = std::move(title);
                out.text = std::move(text);
            }
        }
        return true;
    }

    bool TextValue(std::string_view field, const Json& value, size_t minLength, size_t maxLength,
                   std::string& out) {
        if (!value.is_string()) return Fail(field, "must be text");
        const auto& text = value.get_ref<const std::string&>();
        // Characters, not bytes, as the feed's authors count them.
        const size_t length = CharacterCount(text);
        if (length < minLength || length > maxLength)
            return Fail(field, "must be " + std::to_string(minLength) + " to " + std::to_string(maxLength) +
                                   " characters long");
        // Written only once the checks have passed, so an id that breaks a rule stays empty and
        // ParseHouseFeed falls back to the record's position.
        out = text;
        return true;
    }

    bool Colors(HouseCreative& out) {
        auto it = _record.find("colors");
        if (it == _record.end()) return true;
        if (!it->is_object()) return Fail("colors", "must be an object");
        struct Slot {
            const char* name;
            Color* color;
        };
        for (Slot slot : {Slot{"background", &out.background}, Slot{"title", &out.titleColor},
                          Slot{"text", &out.textColor}, Slot{"button", &out.buttonColor}}) {
            auto field = it->find(slot.name);
            // A colour that is not given keeps the default from HouseCreative.
            if (field == it->end()) continue;
            // Stays empty for a value that is not a string, which then fails with the same message
            // as a malformed colour.
            std::optional<Color> color;
            if (field->is_string()) color = ParseHexColor(field->get_ref<const std::string&>());
            if (!color) return Fail(std::string("colors.") + slot.name, "must be #rrggbb or #rrggbbaa");
            *slot.color = *color;
        }
        return true;
    }

    bool Seconds(float& out) {
        auto it = _record.find("seconds");
        if (it == _record.end()) return true;
        if (!it->is_number()) return Fail("seconds", "must be a number");
        double seconds = it->get<double>();
        // Both ends are allowed, and whole numbers pass as well as fractions. The message spells
        // out the limit, so it has to change along with MAX_SECONDS.
        if (!(seconds >= 1.0 && seconds <= HouseCreative::MAX_SECONDS))
            return Fail("seconds", "must be 1 to 60");
        out = static_cast<float>(seconds);
        return true;
    }

    const Json& _record;
    std::string _problem;
};

}  // namespace

std::optional<Color> ParseHexColor(std::string_view text) {
    // The length is tested before the first character is read, so empty text is never indexed.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    // Alpha starts at 255, so the six-digit form is opaque.
    unsigned channels[4] = {0, 0, 0, 255};
    // Each step reads the two digits after position i: "#1d3557" gives 29, 53 and 87 at i = 0, 2
    // and 4, and a nine-character text adds alpha at i = 6.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned value = 0;
        for (char c : text.substr(i + 1, 2)) {
            value *= 16;
            if (c >= '0' && c <= '9')
                value += c - '0';
            else if (c >= 'a' && c <= 'f')
                value += c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value += c - 'A' + 10;
            else
                return std::nullopt;
        }
        channels[i / 2] = value;
    }
    return Color(channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f);
}

HouseFeedParse ParseHouseFeed(std::string_view text) {
    HouseFeedParse result;
    if (text.size() > HouseFeed::MAX_BYTES) {
        result.error = "the feed is larger than " + std::to_string(HouseFeed::MAX_BYTES) + " bytes";
        return result;
    }
    if (NestingDepth(text) > HouseFeed::MAX_DEPTH) {
        result.error = "the feed is nested too deeply";
        return result;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        result.error = "the feed is not JSON";
        return result;
    }
    auto list = root.is_object() ? root.find("creatives") : root.end();
    // The tests run left to right, so list is dereferenced only when it points at a member.
    if (!root.is_object() || list == root.end() || !list->is_array()) {
        result.error = "the feed has no \"creatives\" list";
        return result;
    }
    HouseFeed feed;
    size_t index = 0;
    for (const Json& record : *list) {
        // Counts the creatives accepted, not the records read, so skipped ones do not use up the
        // limit.
        if (feed.creatives.size() == HouseFeed::MAX_CREATIVES) {
            result.warnings.push_back("the feed has more than " + std::to_string(HouseFeed::MAX_CREATIVES) +
                                      " creatives; the rest are skipped");
            break;
        }
        HouseCreative creative;
        std::string problem = CreativeReader(record).Read(creative);
        if (problem.empty()) {
            feed.creatives.push_back(std::move(creative));
        } else {
            // Without a usable id the record is named by its position from zero: the third one is
            // "#2".
            std::string name = creative.id.empty() ? "#" + std::to_string(index) : "\"" + creative.id + "\"";
            result.warnings.push_back("creative " + name + " skipped: " + problem);
        }
        ++index;
    }
    // A list with no usable creative still makes a feed, so a load then ends in NO_FILL and not in
    // MALFORMED_FEED.
    result.feed = std::move(feed);
    return result;
}
