/*
 * Covers two steps of remote configuration: turning a JSON body into named texts, and reading such
 * a text as a string, integer, double or bool. Scalars are kept as text, so 30 becomes "30" and
 * gets its type when it is read.
 */
#include "platform/sdk/analytics/RemoteConfigValues.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteConfigValuesTest, ValuesReadAsEachTypeByTheDocumentedRules) {
    struct Case {
        const char* text;
        std::int64_t asLong;
        double asDouble;
        bool asBool;
    };
    // A text that does not fit the type reads as 0 or false. 9223372036854775808 is one past the
    // largest 64-bit integer, so it gives 0 as a long but keeps its value as a double.
    const Case cases[] = {
        {"42", 42, 42, false},   {" -7 ", -7, -7, false},
        {"+3", 3, 3, false},     {"1", 1, 1, true},
        {"1.5", 0, 1.5, false},  {"1,5", 0, 0, false},
        {"2e3", 0, 2000, false}, {"9223372036854775808", 0, 9223372036854775808.0, false},
        {"ten", 0, 0, false},    {"", 0, 0, false},
        {"TRUE", 0, 0, true},    {"yes", 0, 0, true},
        {" on ", 0, 0, true},    {"t", 0, 0, true},
        {"false", 0, 0, false},  {"truthy", 0, 0, false},
    };
    for (const Case& c : cases) {
        ConfigValue value{c.text, ValueSource::RemoteValue};
        EXPECT_EQ(value.StringValue(), c.text);
        EXPECT_EQ(value.LongValue(), c.asLong) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value.DoubleValue(), c.asDouble) << '"' << c.text << '"';
        EXPECT_EQ(value.BooleanValue(), c.asBool) << '"' << c.text << '"';
    }
}

TEST(RemoteConfigValuesTest, BodiesAreOneObjectOfScalars) {
    ParsedRemoteConfig parsed = ParseRemoteConfigBody(R"({"a": "text", "b": 30, "c": 1.25, "d": true})");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.values.at("a"), "text");
    EXPECT_EQ(parsed.values.at("b"), "30");
    EXPECT_EQ(parsed.values.at("c"), "1.25");
    EXPECT_EQ(parsed.values.at("d"), "true");
    EXPECT_TRUE(ParseRemoteConfigBody("{}").values.empty());

    for (const char* bad : {"", "[1]", "\"x\"", R"({"a": null})", R"({"a": {"b": 1}})", R"({"a": [1]})",
                            R"({"a": "x")", "{\"a\": \"\xff\"}"}) {
        ParsedRemoteConfig rejected = ParseRemoteConfigBody(bad);
        EXPECT_NE(rejected.error, "") << bad;
        // No partial result is kept: the body without its closing brace holds a complete "a"
        // entry, yet yields no values.
        EXPECT_TRUE(rejected.values.empty()) << bad;
    }
}

}  // namespace
