/*
 * Checks how the text of an ad feed becomes creatives, how pictures are decoded, and how addresses
 * are resolved and judged fit for the key. The feed tests start from one good creative, change a
 * single piece of its text and compare the creatives kept with the warnings given: a broken
 * creative costs itself alone, while a text that is no feed gives an error and no feed at all.
 * Limits are tried at the last value taken and the first one refused. The shipped feed and its
 * pictures are read too, and the loaded interface language, shared by the process, decides which
 * words a parse returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>

#include "TestPictures.h"
#include "platform/framework/Localization.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/sdk/ads/HouseFeedSource.h"
#include "platform/sdk/ads/HousePicture.h"
#include "support/ShippedContent.h"

namespace {

// Pastes the text in unchecked, so it may be broken on purpose, or be several creatives joined by
// commas.
std::string Wrap(const std::string& creative) {
    return R"({"creatives": [)" + creative + "]}";
}

// The tests below find and replace pieces of this exact text, such as "Go", 7.5 or #102030, so a
// change here must keep those pieces present and the first of their kind.
const std::string GOOD =
    R"({"id": "a", "format": "rewarded", "title": "Level 4", "text": "Go", "picture": "p/a.png",
        "clickUrl": "https://example.invalid/a", "seconds": 7.5,
        "colors": {"background": "#102030", "button": "#ffffff80"}})";

TEST(HouseFeed, ReadsEveryFieldOfACreative) {
    HouseFeedParse parse = ParseHouseFeed(Wrap(GOOD));
    ASSERT_TRUE(parse.feed) << parse.error;
    ASSERT_EQ(parse.feed->creatives.size(), 1u);
    const HouseCreative& c = parse.feed->creatives[0];
    EXPECT_EQ(c.id, "a");
    EXPECT_EQ(c.format, AdFormat::Rewarded);
    EXPECT_EQ(c.title, "Level 4");
    EXPECT_EQ(c.text, "Go");
    EXPECT_EQ(c.picture, "p/a.png");
    EXPECT_EQ(c.clickUrl, "https://example.invalid/a");
    EXPECT_FLOAT_EQ(c.seconds, 7.5f);
    EXPECT_EQ(c.background, Color::FromHex(0x102030));
    // The last two digits are the alpha: hex 80 is 128, or about 0.502.
    EXPECT_NEAR(c.buttonColor.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(c.titleColor, Color::White());  // not given: the default
    EXPECT_TRUE(parse.warnings.empty());
}

TEST(HouseFeed, SkipsBrokenCreativesWithAWarningAndKeepsTheRest) {
    // A broken creative and a part of the one warning it must cause.
    struct Case {
        std::string creative;
        std::string warning;
    };
    // Cuts from the field's opening quote through the next comma, which leaves valid JSON as long
    // as the value has no comma in it and another field follows.
    auto without = [](const std::string& field) {
        std::string text = GOOD;
        size_t at = text.find("\"" + field + "\"");
        size_t end = text.find(',', at);
        return text.erase(at, end - at + 1);
    };
    // Replaces the first match. A text that does not occur makes replace throw, so a case gone
    // stale fails instead of testing the unchanged creative.
    auto with = [](const std::string& from, const std::string& to) {
        std::string text = GOOD;
        return text.replace(text.find(from), from.size(), to);
    };
    // A warning names the creative by its id, or by its place in the list, from 0, when it has no
    // usable one. The rest of the text tells which field was at fault.
    const Case cases[] = {
        {without("picture"), "creative \"a\" skipped: \"picture\" is missing"},
        {with(R"("p/a.png")", R"("")"), "creative \"a\" skipped: \"picture\" is missing"},
        {without("clickUrl"), "creative \"a\" skipped: \"clickUrl\" is missing"},
        {with("https://example.invalid/a", "javascript:alert(1)"),
         "\"clickUrl\" must be an http or https address"},
        {with("https://example.invalid/a", "file:///etc/passwd"),
         "\"clickUrl\" must be an http or https address"},
        {with("p/a.png", "../../secret.png"), "\"picture\" must not climb out of its folder"},
        {without("id"), "creative #0 skipped: \"id\" is missing"},
        {with(R"("rewarded")", R"("video")"), "\"format\" must be banner, interstitial or rewarded"},
        {with("#102030", "blue"), "\"colors.background\" must be #rrggbb or #rrggbbaa"},
        {with("7.5", "0"), "\"seconds\" must be 1 to 60"},
        {with("7.5", "\"7\""), "\"seconds\" must be a number"},
        {with(R"("Level 4")", "4"), "\"title\" must be text"},
        {with("Level 4", std::string(61, 'x')), "\"title\" must be 0 to 60 characters long"},
        {"17", "creative #0 skipped: is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creative);
        // The good creative, renamed "b", comes after the broken one, so it is kept only if
        // reading goes on past the fault.
        HouseFeedParse parse =
            ParseHouseFeed(R"({"creatives": [)" + c.creative + "," + with(R"("a")", R"("b")") + "]}");
        ASSERT_TRUE(parse.feed) << parse.error;
        ASSERT_EQ(parse.feed->creatives.size(), 1u);
        EXPECT_EQ(parse.feed->creatives[0].id, "b");
        ASSERT_EQ(parse.warnings.size(), 1u);
        // Looks for a part of the message, since most cases spell out just the part about the
        // field.
        EXPECT_NE(parse.warnings[0].find(c.warning), std::string::npos) << parse.warnings[0];
    }
}

// Unlike a broken creative, these faults leave no feed. The blanks alone fill MAX_BYTES, so the
// text around them pushes the size over, although it would be valid JSON.
TEST(HouseFeed, RefusesTextsThatAreNotFeeds) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"creatives\": [", "not JSON"},
        {"[]", "no \"creatives\" list"},
        {"{\"creatives\": {}}", "no \"creatives\" list"},
        {"{\"creatives\": [" + std::string(HouseFeed::MAX_BYTES, ' ') + "]}", "larger than"},
        {"{\"creatives\": [" + std::string(100, '[') + std::string(100, ']') + "]}", "nested too deeply"},
    };
    for (const Case& c : cases) {
        // Shortened because one of the texts is longer than MAX_BYTES.
        SCOPED_TRACE(c.text.substr(0, 40));
        HouseFeedParse parse = ParseHouseFeed(c.text);
        EXPECT_FALSE(parse.feed);
        EXPECT_NE(parse.error.find(c.error), std::string::npos) << parse.error;
    }
    // Brackets inside texts are not nesting.
    EXPECT_TRUE(
        ParseHouseFeed(Wrap(std::string(GOOD).replace(GOOD.find("Go"), 2, std::string(100, '[')))).feed);
}

TEST(HouseFeed, KeepsAtMostItsLimitOfCreatives) {
    std::string list;
    // The loop includes MAX_CREATIVES itself and so writes one creative too many. All are copies
    // with the same id, which shows that a repeated id is no reason to skip one.
    for (size_t i = 0; i <= HouseFeed::MAX_CREATIVES; ++i) list += (i ? "," : "") + GOOD;
    HouseFeedParse parse = ParseHouseFeed(R"({"creatives": [)" + list + "]}");
    ASSERT_TRUE(parse.feed);
    EXPECT_EQ(parse.feed->creatives.size(), HouseFeed::MAX_CREATIVES);
    EXPECT_EQ(parse.warnings.size(), 1u);
}

// Each limit of a creative: the value at it keeps the creative, the next one beyond skips it naming the
// field.
TEST(HouseFeed, EveryLimitTakesTheValueAtItAndRefusesTheNextOne) {
    // The field is a JSON pointer into the creative, so one table reaches top-level fields and
    // translations alike.
    struct Edge {
        const char* pointer;
        nlohmann::json limit;
        nlohmann::json beyond;
    };
    // The length counts the start as well: text(5, "p/") is "p/xxx". It must not be less than the
    // start's own length, or the subtraction wraps round.
    auto text = [](size_t length, const std::string& start = "") {
        return start + std::string(length - start.size(), 'x');
    };
    // The letter takes two bytes in UTF-8, so a limit counted in bytes would already refuse the
    // text at half its allowed length.
    auto cyrillic = [](size_t length) {
        std::string letters;
        for (size_t i = 0; i < length; ++i) letters += "\xd1\x8f";  // я
        return letters;
    };
    const std::string click = "https://example.invalid/";
    // The seconds go past their limits by the smallest step a double can take. Rounded to float,
    // those values would be exactly 1 and 60 again, so the range has to be checked before any such
    // rounding.
    const Edge edges[] = {
        {"/id", text(1), ""},
        {"/id", text(64), text(65)},
        {"/title", text(HouseCreative::MAX_TITLE), text(HouseCreative::MAX_TITLE + 1)},
        {"/text", text(HouseCreative::MAX_TEXT), text(HouseCreative::MAX_TEXT + 1)},
        {"/translations/fr/title", text(HouseCreative::MAX_TITLE), text(HouseCreative::MAX_TITLE + 1)},
        {"/translations/fr/text", text(HouseCreative::MAX_TEXT), text(HouseCreative::MAX_TEXT + 1)},
        // Counted in characters: two bytes each here.
        {"/title", cyrillic(HouseCreative::MAX_TITLE), cyrillic(HouseCreative::MAX_TITLE + 1)},
        {"/translations/de/text", cyrillic(HouseCreative::MAX_TEXT), cyrillic(HouseCreative::MAX_TEXT + 1)},
        {"/picture", text(1), ""},
        {"/picture", text(HouseCreative::MAX_ADDRESS, "p/"), text(HouseCreative::MAX_ADDRESS + 1, "p/")},
        {"/clickUrl", text(HouseCreative::MAX_ADDRESS, click), text(HouseCreative::MAX_ADDRESS + 1, click)},
        {"/seconds", 1.0, std::nextafter(1.0, 0.0)},
        {"/seconds", 60.0, std::nextafter(60.0, 100.0)},
    };
    for (const Edge& edge : edges) {
        SCOPED_TRACE(std::string(edge.pointer) + " = " + edge.limit.dump().substr(0, 40));
        auto parsed = [&](const nlohmann::json& value) {
            nlohmann::json creative = nlohmann::json::parse(GOOD);
            // Assigning through the pointer creates the objects on the way, which is how
            // "/translations/fr/title" works on a creative that has no translations.
            creative[nlohmann::json::json_pointer(edge.pointer)] = value;
            return ParseHouseFeed(Wrap(creative.dump()));
        };
        HouseFeedParse at = parsed(edge.limit);
        ASSERT_TRUE(at.feed) << at.error;
        EXPECT_EQ(at.feed->creatives.size(), 1u);
        // The message after << is built only when the check fails, so warnings[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(at.warnings.empty()) << at.warnings[0];
        HouseFeedParse beyond = parsed(edge.beyond);
        ASSERT_TRUE(beyond.feed) << beyond.error;
        EXPECT_TRUE(beyond.feed->creatives.empty());
        // The last part of the pointer: "/translations/fr/title" gives "title". The closing quote
        // is added to the search below, so a longer name that merely begins the same does not
        // match.
        const std::string field = std::string(edge.pointer).substr(std::string(edge.pointer).rfind('/') + 1);
        ASSERT_EQ(beyond.warnings.size(), 1u);
        EXPECT_NE(beyond.warnings[0].find(field + "\""), std::string::npos) << beyond.warnings[0];
    }
}

// The feed's own limits: its size in bytes, its nesting and its number of creatives.
TEST(HouseFeed, TheFeedsLimitsTakeTheValueAtThemAndRefuseTheNextOne) {
    const std::string one = Wrap(GOOD);
    // Blanks after the closing brace are valid JSON, so the size is all that changes. The size
    // asked for must be at least that of the feed itself.
    auto ofBytes = [&](size_t bytes) { return one + std::string(bytes - one.size(), ' '); };
    EXPECT_TRUE(ParseHouseFeed(ofBytes(HouseFeed::MAX_BYTES)).feed);
    EXPECT_NE(ParseHouseFeed(ofBytes(HouseFeed::MAX_BYTES + 1)).error.find("larger than"), std::string::npos);

    // The feed's object holds the nesting beside its creatives.
    auto ofDepth = [&](int depth) {
        // The feed's own object is the first level, so a depth of 3 needs two arrays: {"nesting":
        // [[]], "creatives": ...}.
        const int arrays = depth - 1;
        // substr(1) drops the feed's opening brace, which this text has already written. The extra
        // field means nothing to the parser but still counts for depth.
        return R"({"nesting": )" + std::string(arrays, '[') + std::string(arrays, ']') + "," + one.substr(1);
    };
    EXPECT_TRUE(ParseHouseFeed(ofDepth(HouseFeed::MAX_DEPTH)).feed);
    EXPECT_NE(ParseHouseFeed(ofDepth(HouseFeed::MAX_DEPTH + 1)).error.find("nested too deeply"),
              std::string::npos);

    auto ofCreatives = [&](size_t count) {
        std::string list;
        for (size_t i = 0; i < count; ++i) list += (i ? "," : "") + GOOD;
        return ParseHouseFeed(Wrap(list));
    };
    HouseFeedParse full = ofCreatives(HouseFeed::MAX_CREATIVES);
    ASSERT_TRUE(full.feed);
    EXPECT_EQ(full.feed->creatives.size(), HouseFeed::MAX_CREATIVES);
    // A full list is no cause for a warning; one creative more, below, brings exactly one.
    EXPECT_TRUE(full.warnings.empty());
    HouseFeedParse over = ofCreatives(HouseFeed::MAX_CREATIVES + 1);
    ASSERT_TRUE(over.feed);
    EXPECT_EQ(over.feed->creatives.size(), HouseFeed::MAX_CREATIVES);
    EXPECT_EQ(over.warnings.size(), 1u);
}

// Opened as binary because it reads pictures too, whose bytes must not change. A file that cannot
// be opened gives an empty text, not an error, so the callers' checks have to notice.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Guards the content that ships with the game: an edit to the feed that drops a format, breaks a
// creative or names a picture that cannot be decoded fails here.
TEST(HouseFeed, TheBundledFeedHasEveryFormatAndNoBrokenCreative) {
    std::filesystem::path folder = ShippedContentDir() / "ads";
    HouseFeedParse parse = ParseHouseFeed(ReadFile(folder / "house.json"));
    ASSERT_TRUE(parse.feed) << parse.error;
    EXPECT_TRUE(parse.warnings.empty());
    for (AdFormat format : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) {
        SCOPED_TRACE(ToString(format));
        EXPECT_TRUE(std::any_of(parse.feed->creatives.begin(), parse.feed->creatives.end(),
                                [format](const HouseCreative& c) { return c.format == format; }));
    }
    for (const HouseCreative& creative : parse.feed->creatives) {
        SCOPED_TRACE(creative.id);
        // The picture's address is used as a path below the feed's folder, so the bundled
        // creatives have to name their pictures relative to it.
        HousePicture picture = DecodeHousePicture(ReadFile(folder / creative.picture), creative.id);
        EXPECT_NE(picture.sprite, nullptr) << picture.error;
    }
}

// A creative's words in the interface's language, English where the feed has none for it; a broken
// translation breaks the creative whatever language is shown.
TEST(HouseFeed, TakesTheTitleAndTextOfTheInterfacesLanguage) {
    const std::string translated = Wrap(R"({"id": "a", "format": "banner", "title": "Level 4", "text": "Go",
        "translations": {"de": {"title": "Level 4 auf Deutsch", "text": "Los"}, "fr": {"title": "Niveau 4"}},
        "picture": "p/a.png", "clickUrl": "https://example.invalid/a"})");
    struct Case {
        const char* language;
        const char* title;
        const char* text;
    };
    // The fallback works field by field: French has a title but no text, so it shows "Niveau 4"
    // with the English "Go". Spanish has neither and takes both from the creative itself.
    for (const Case& c : {Case{"de", "Level 4 auf Deutsch", "Los"}, Case{"fr", "Niveau 4", "Go"},
                          Case{"es", "Level 4", "Go"}, Case{"en", "Level 4", "Go"}}) {
        SCOPED_TRACE(c.language);
        // Has to come before the parse, which picks the words while reading; a feed parsed earlier
        // keeps the language it was read in.
        ASSERT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME, c.language), "");
        HouseFeedParse parse = ParseHouseFeed(translated);
        ASSERT_TRUE(parse.feed) << parse.error;
        ASSERT_EQ(parse.feed->creatives.size(), 1u);
        EXPECT_EQ(parse.feed->creatives[0].title, c.title);
        EXPECT_EQ(parse.feed->creatives[0].text, c.text);
    }
    // English is still loaded from the last case, so the French title is not the one to be shown,
    // yet it costs the creative its place.
    const std::string broken = Wrap(R"({"id": "a", "format": "banner", "translations": {"fr": {"title": 4}},
        "picture": "p/a.png", "clickUrl": "https://example.invalid/a"})");
    HouseFeedParse parse = ParseHouseFeed(broken);
    ASSERT_TRUE(parse.feed);
    EXPECT_TRUE(parse.feed->creatives.empty());
    ASSERT_EQ(parse.warnings.size(), 1u);
    EXPECT_NE(parse.warnings[0].find("\"translations.fr\": \"title\" must be text"), std::string::npos)
        << parse.warnings[0];

    // The bundled feed speaks every shipped language.
    for (const char* language : {"de", "fr", "es"}) {
        ASSERT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME, language), "");
        HouseFeedParse shipped = ParseHouseFeed(ReadFile(ShippedContentDir() / "ads" / "house.json"));
        ASSERT_TRUE(shipped.feed);
        // The first parse holds its own strings, so switching to English now leaves them as they
        // were and the two results can be compared.
        ASSERT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME, "en"), "");
        HouseFeedParse english = ParseHouseFeed(ReadFile(ShippedContentDir() / "ads" / "house.json"));
        // The titles are compared by position, which makes sense only if both parses kept the same
        // creatives. A title that reads the same in English and in the other language fails, as if
        // it were untranslated.
        ASSERT_EQ(shipped.feed->creatives.size(), english.feed->creatives.size());
        for (size_t i = 0; i < english.feed->creatives.size(); ++i)
            EXPECT_NE(shipped.feed->creatives[i].title, english.feed->creatives[i].title)
                << language << ": " << english.feed->creatives[i].id;
    }
    // The language belongs to the whole process, so it is loaded once more without naming one,
    // rather than left at the last one tested.
    Localization::Load(ShippedContentDir() / Localization::FILE_NAME);
}

TEST(HousePicture, RefusesWhatIsNotAPictureWeTake) {
    EXPECT_EQ(DecodeHousePicture("", "x").error, "the picture is empty");
    EXPECT_EQ(DecodeHousePicture("GIF89a....", "x").error, "not a PNG or JPEG picture");
    // These bytes are no picture either, yet the answer is about size, so the size is checked
    // before the format.
    EXPECT_EQ(DecodeHousePicture(std::string(HousePicture::MAX_BYTES + 1, 'x'), "x").error,
              "the picture is too large");
    // A PNG header claiming a picture too large to decode is refused before decoding.
    std::string png = PngBytes(2, 2, 0, 0);
    // In a PNG the width is a big-endian number in bytes 16 to 19. Setting the second of them to 1
    // adds 65536 to the width of 2.
    png[17] = 0x01;  // the width becomes 65538
    EXPECT_NE(DecodeHousePicture(png, "x").error.find("at most 2048 a side"), std::string::npos);
    png = PngBytes(2, 2, 0, 0);
    // The end chunk takes 12 bytes, so the other 8 are the data chunk's checksum and the last 4
    // bytes of its data.
    png.resize(png.size() - 20);  // cut inside the picture data
    EXPECT_EQ(DecodeHousePicture(png, "x").sprite, nullptr);
}

// The picture's limits: 2048 pixels a side decodes, one more is refused; so are its bytes.
TEST(HousePicture, TakesEachLimitAndRefusesTheNextValue) {
    const int side = HousePicture::MAX_SIDE;
    // One side at the limit and the other at 1 keeps the picture down to 2048 pixels while still
    // trying width and height separately.
    for (auto [width, height] : {std::pair{side, 1}, std::pair{1, side}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        HousePicture at = DecodeHousePicture(PngBytes(width, height, 0, 0), "x");
        EXPECT_NE(at.sprite, nullptr) << at.error;
        // Only the side at its limit grows: 2048 x 1 becomes 2049 x 1, so the refusal can be put
        // down to that side.
        const int overWidth = width == side ? side + 1 : width,
                  overHeight = height == side ? side + 1 : height;
        EXPECT_NE(
            DecodeHousePicture(PngBytes(overWidth, overHeight, 0, 0), "x").error.find("at most 2048 a side"),
            std::string::npos);
    }
    std::string png = PngBytes(2, 2, 0, 0);
    // Zeros after the PNG's end chunk bring it to exactly MAX_BYTES. Only the size message is
    // ruled out here, whatever the decoder makes of the extra bytes.
    const std::string largest = png + std::string(HousePicture::MAX_BYTES - png.size(), '\0');
    EXPECT_NE(DecodeHousePicture(largest, "x").error, "the picture is too large");
    EXPECT_EQ(DecodeHousePicture(largest + '\0', "x").error, "the picture is too large");
}

// The decoder would copy an empty data chunk that comes before any picture data into a null pointer.
TEST(HousePicture, RefusesAPngWhoseFirstDataChunkIsEmpty) {
    // A whole chunk without data: four bytes of length, the type and a checksum. The count of 12
    // is needed because the text begins with zero bytes, at which a plain C string would end.
    const std::string emptyChunk("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
    const std::string png = PngBytes(2, 2, 0, 0);
    // The search finds the chunk's type, but the chunk begins with its length, four bytes earlier.
    const size_t data = png.find("IDAT") - 4;
    std::string before = png;
    before.insert(data, emptyChunk);
    EXPECT_EQ(DecodeHousePicture(before, "x").error, "the PNG's first data chunk is empty");
    std::string after = png;
    // The same chunk after the real data is harmless to the decoder and must still be taken, so
    // the refusal depends on the position and not on the chunk being empty.
    after.insert(png.find("IEND") - 4, emptyChunk);
    EXPECT_NE(DecodeHousePicture(after, "x").sprite, nullptr) << DecodeHousePicture(after, "x").error;
}

// A Huffman table whose counts add up to more than 256 codes would be written past the decoder's state.
TEST(HousePicture, RefusesAJpegWhoseHuffmanTableHoldsMoreThan256Codes) {
    const std::filesystem::path corpus = std::filesystem::path(SINKHOLE_FUZZ_CORPUS_DIR) / "HousePicture";
    // What the fuzzing found: counts past 256 codes, the same behind fill bytes, and a scan with a table
    // never defined; a well-formed JPEG still decodes.
    for (const char* name : {"huffman-table-overflow.jpg", "huffman-table-after-fill-bytes.jpg",
                             "scan-with-undefined-table.jpg"}) {
        const std::string found = ReadFile(corpus / name);
        // ReadFile gives an empty text for a missing file, so this tells a lost sample apart from
        // a wrong error.
        ASSERT_FALSE(found.empty()) << name;
        EXPECT_EQ(DecodeHousePicture(found, "x").error, "the JPEG's Huffman tables are malformed") << name;
    }
    EXPECT_NE(DecodeHousePicture(ReadFile(corpus / "small.jpg"), "x").sprite, nullptr);
    // The same with the counts of a well-formed table: 16 codes of each length but one, 1 of the last.
    std::string small = "\xFF\xD8\xFF\xC4";
    // The counts add up to 15 * 16 + 1 = 241, with one symbol following for each.
    small += std::string("\x00\x14\x00", 3) + std::string(15, '\x10') + '\x01' + std::string(241, 'a');
    // This is no complete JPEG and need not decode; it just must not be refused on account of its
    // table.
    EXPECT_NE(DecodeHousePicture(small, "x").error, "the JPEG's Huffman tables are malformed");
    std::string big = "\xFF\xD8\xFF\xC4";
    // One count is now 17, so the sum is 15 * 16 + 17 = 257, one more than a table can hold.
    big += std::string("\x00\x14\x00", 3) + std::string(15, '\x10') + '\x11' + std::string(256, 'a');
    EXPECT_EQ(DecodeHousePicture(big, "x").error, "the JPEG's Huffman tables are malformed");
    // The decoder takes fill bytes before the start marker too.
    EXPECT_EQ(DecodeHousePicture("\xFF" + big, "x").error, "the JPEG's Huffman tables are malformed");
}

}  // namespace

namespace {

// The addresses in a feed, and the ones its impressions and clicks are reported to, may be
// relative to the feed's own address.
TEST(HouseFeedSource, ResolvesAddressesAgainstTheFeeds) {
    struct Case {
        const char* base;
        const char* reference;
        const char* resolved;
    };
    // A relative name replaces what follows the last slash once the query and fragment are cut:
    // ".../v1/feed?app=x#top" with "impression" gives ".../v1/impression". A leading slash
    // replaces the whole path, and a full address is taken as it stands. In a file address # and ?
    // are ordinary characters of a folder's name and must survive.
    const Case cases[] = {
        {"https://ads.invalid/v1/feed.json", "pictures/a.png", "https://ads.invalid/v1/pictures/a.png"},
        {"https://ads.invalid/v1/feed?app=x#top", "impression", "https://ads.invalid/v1/impression"},
        {"https://ads.invalid/v1/feed", "/img/a.png", "https://ads.invalid/img/a.png"},
        {"https://ads.invalid", "click", "https://ads.invalid/click"},
        {"https://ads.invalid/feed", "https://cdn.invalid/a.png", "https://cdn.invalid/a.png"},
        {"file:///opt/game/ads/house.json", "pictures/a.png", "file:///opt/game/ads/pictures/a.png"},
        {"file:///opt/#1 game?/ads/house.json", "a.png", "file:///opt/#1 game?/ads/a.png"},
        {"file:///house.json", "a.png", "file:///a.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HouseFeedSource::Resolve(c.base, c.reference), c.resolved) << c.base;
}

}  // namespace

namespace {

TEST(HouseFeedSource, TheKeyGoesOnlyOverHttpsOrToThisMachine) {
    // Over https any host will do. Plain http is accepted for this machine alone, by name or by
    // its IPv4 or IPv6 loopback address, with the port and any user name before the @ left out of
    // the comparison.
    for (const char* url : {"https://ads.invalid/feed", "http://127.0.0.1:8080/feed", "http://localhost/feed",
                            "http://[::1]:99/feed", "http://user@localhost/feed"})
        EXPECT_TRUE(HouseFeedSource::MayCarryKey(url)) << url;
    for (const char* url :
         {"http://ads.invalid/feed", "http://localhost.evil.invalid/feed", "http://127.0.0.1.evil.invalid/",
          "http://localhost@evil.invalid/", "http://", "file:///tmp/feed.json", "ftp://localhost/feed"})
        EXPECT_FALSE(HouseFeedSource::MayCarryKey(url)) << url;
}

}  // namespace
