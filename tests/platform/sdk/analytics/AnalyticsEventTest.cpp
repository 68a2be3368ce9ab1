/*
 * Runs one table of event names and parameter lists through CheckAnalyticsEvent and compares the
 * error text it returns. An accepted event gives back an empty string; a refused one gives a
 * message that must contain the row's fragment. Rows stand on both sides of the limits, such as 25
 * and 26 parameters.
 */
#include "platform/sdk/analytics/AnalyticsEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<AnalyticsParameter> Texts(size_t count) {
    std::vector<AnalyticsParameter> parameters;
    for (size_t i = 0; i < count; ++i) parameters.push_back({"p" + std::to_string(i), std::string("v")});
    return parameters;
}

TEST(AnalyticsEventTest, TheUsualLimits) {
    struct Case {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
        const char* problem;  // a part of the error, or empty for an accepted event
    };
    // The longest accepted name; one more letter makes the 41 characters that are refused, for
    // event and parameter names alike.
    const std::string forty(40, 'a');
    const Case cases[] = {
        {"level_complete", {}, ""},
        {forty, {}, ""},
        {"L2", {{"x_1", std::int64_t{-5}}}, ""},
        {"", {}, "1 to 40 characters"},
        {forty + "b", {}, "1 to 40 characters"},
        {"2nd_level", {}, "starting with a letter"},
        {"_private", {}, "starting with a letter"},
        {"level-complete", {}, "starting with a letter"},
        {"level complete", {}, "starting with a letter"},
        {"ok", Texts(25), ""},
        {"ok", Texts(26), "at most 25 parameters"},
        {"ok", {{"", std::string("v")}}, "parameter 1"},
        {"ok", {{"a", std::string("v")}, {"b c", std::string("v")}}, "parameter 2 (\"b c\")"},
        {"ok", {{forty + "x", std::int64_t{1}}}, "1 to 40 characters"},
        {"ok", {{"text", std::string(100, 'x')}}, ""},
        {"ok", {{"text", std::string(101, 'x')}}, "at most 100 characters"},
        {"ok",
         {{"text",
           [] {
               std::string umlauts;
               // One character in two UTF-8 bytes: the finished text has 200 bytes but 100
               // characters, so it passes only if characters are counted.
               for (int i = 0; i < 100; ++i) umlauts += "\xc3\xa4";
               return umlauts;
           }()}},
         ""},
    };
    for (const Case& c : cases) {
        std::string problem = CheckAnalyticsEvent(c.name, c.parameters);
        // An empty fragment would be found in any message, so accepted rows need an exact
        // comparison.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
    }
}

}  // namespace
