// The console in Debian's headless Chromium, used as an operator would: sign in, read the funnel chart,
// change remote values that the game's next run uses, and see a refusal. SINKHOLE_LIVE_SHOTS names a
// folder for screenshots of each view.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../LiveFixture.h"
#include "GameRun.h"
#include "HeadlessChromium.h"
#include "live/FeedImport.h"

namespace {

using Json = nlohmann::json;

std::string Quoted(const std::string& text) {
    return Json(text).dump();
}

TEST(ConsoleBrowserTest, AnOperatorSignsInReadsTheFunnelAndChangesWhatTheNextRunUses) {
    if (access(HeadlessChromium::BINARY, X_OK) != 0) GTEST_SKIP() << "no chromium (tools/deps.sh installs it)";
    LiveFixture live;
    ImportFeed(live.store, SINKHOLE_SHIPPED_CONTENT_DIR "/ads/house.json");
    TempDir game, profile;
    ASSERT_EQ(Game(LiveGameArgs(live.Base(), game.path.string(), "--levels 2")).exitCode, 0);
    ASSERT_EQ(SendWaitingEvents(live.Base(), game.path.string()).exitCode, 0);

    std::filesystem::path shots = profile.path;
    if (const char* folder = std::getenv("SINKHOLE_LIVE_SHOTS"); folder != nullptr && *folder != '\0') shots = folder;
    std::filesystem::create_directories(shots);

    HeadlessChromium browser(profile.path / "chromium");
    browser.Navigate(live.Base() + "/console");
    ASSERT_TRUE(browser.WaitFor("!document.getElementById('sign-in-view').hidden"));
    browser.Screenshot(shots / "console-sign-in.png");

    // A wrong token first: refused on the page, still signed out.
    browser.Evaluate("document.getElementById('token').value = 'not-the-token';"
                     "document.querySelector('#sign-in-form button').click()");
    ASSERT_TRUE(browser.WaitFor("document.getElementById('sign-in-error').textContent.length > 0"));
    EXPECT_EQ(browser.Evaluate("document.getElementById('sign-in-error').textContent"), "that is not the operator token");

    browser.Evaluate("document.getElementById('token').value = " + Quoted(LiveFixture::TOKEN) +
                     ";document.querySelector('#sign-in-form button').click()");
    // The funnel chart, drawn by the page: one player reached and cleared levels 1 and 2.
    const std::string bar = "document.querySelector('#funnel-chart rect[data-series=%s][data-group=\"level %d\"]')";
    auto barValue = [&](const char* series, int level) {
        char query[256];
        std::snprintf(query, sizeof query, bar.c_str(), series, level);
        if (!browser.WaitFor(query)) return Json();
        return browser.Evaluate(std::string(query) + ".getAttribute('data-value')");
    };
    ASSERT_TRUE(browser.WaitFor("document.querySelector('#funnel-chart svg')")) << "signed in, the figures show";
    EXPECT_EQ(barValue("reached", 1), "1");
    EXPECT_EQ(barValue("cleared", 1), "1");
    EXPECT_EQ(barValue("cleared", 2), "1");
    EXPECT_EQ(browser.Evaluate("document.getElementById('players-7').textContent"), "1");
    browser.Screenshot(shots / "console-figures.png");

    // Interstitials from the start of each level, with a placement of the operator's.
    browser.Evaluate("document.querySelector('nav button[data-tab=remote]').click()");
    ASSERT_TRUE(browser.WaitFor("document.querySelector('#remote-table input[data-key=first_inter_delay]')"));
    auto setRemote = [&](const std::string& key, const std::string& value) {
        const size_t before = browser.Evaluate("document.querySelectorAll('#history-table tbody tr').length");
        browser.Evaluate("document.querySelector('#remote-table input[data-key=" + key + "]').value = " + Quoted(value) +
                         ";document.querySelector('#remote-table button[data-save=" + key + "]').click()");
        const std::string saved = "document.querySelectorAll('#history-table tbody tr').length > " + std::to_string(before);
        browser.WaitFor(saved + " || document.getElementById('remote-error').textContent.length > 0");
        return browser.Evaluate(saved) == true;
    };
    ASSERT_TRUE(setRemote("first_inter_delay", "0"));
    ASSERT_TRUE(setRemote("inter_delay", "0"));
    ASSERT_TRUE(setRemote("max_placement", "from-the-browser"));
    // A share over 100 per cent is refused with the reason, and nothing changes.
    EXPECT_FALSE(setRemote("rate_dialog_show_percentage", "150"));
    EXPECT_EQ(browser.Evaluate("document.getElementById('remote-error').textContent"),
              "rate_dialog_show_percentage must be between 0 and 100");
    browser.Screenshot(shots / "console-remote.png");
    EXPECT_EQ(Json::parse(live.Client().Get("/remote-config")->body),
              (Json{{"first_inter_delay", 0}, {"inter_delay", 0}, {"max_placement", "from-the-browser"}}));

    browser.Evaluate("document.querySelector('nav button[data-tab=feed]').click()");
    ASSERT_TRUE(browser.WaitFor("document.querySelectorAll('#feed-table img').length > 0 && "
                                "[...document.querySelectorAll('#feed-table img')].every(i => i.complete && i.naturalWidth > 0)"));
    browser.Screenshot(shots / "console-feed.png");

    // The game's next run fetches the values: an interstitial at the second level's start, with that placement.
    ASSERT_EQ(Game(LiveGameArgs(live.Base(), game.path.string(), "--levels 2")).exitCode, 0);
    browser.Evaluate("document.querySelector('nav button[data-tab=figures]').click()");
    ASSERT_TRUE(browser.WaitFor("document.querySelector('#ads-table tbody tr:nth-child(2) td:nth-child(2)') && "
                                "document.querySelector('#ads-table tbody tr:nth-child(2) td:nth-child(2)').textContent !== '0'"))
        << "the interstitial shown is counted";
    EXPECT_EQ(browser.Evaluate("document.querySelector('#ads-table tbody tr:nth-child(2) td:nth-child(1)').textContent"),
              "interstitial");
    std::vector<SqlRow> placed;
    live.Db().InTransaction([&](Connection& c) {
        placed = c.Query("SELECT 1 FROM ad_reports WHERE format = 'interstitial' AND placement = 'from-the-browser'");
    });
    EXPECT_FALSE(placed.empty());
    browser.Screenshot(shots / "console-figures-after.png");
}

}  // namespace
