// The placement text every show carries.
#include "ads/AdsFixture.h"

namespace {

class PlacementsTest : public AdsFixture {};

TEST_F(PlacementsTest, InvalidUntilRetrievedThenTheRemoteTextAndTheCustomOnes) {
    EXPECT_EQ(Placements::Get(), "max_placement_invalid");
    Placements::Set(std::nullopt);
    EXPECT_EQ(Placements::Get(), "") << "no remote value: empty text";
    Placements::Set("level_start");
    Placements::AddPlacementCustom("menu", "");
    Placements::AddPlacementCustom("revive", "");
    // The remote text comes first, then a bar, then the custom placements in the order they were
    // added, parted by spaces.
    EXPECT_EQ(Placements::Get(), "level_start|menu revive");
    // plc_1 already belongs to the second custom placement, so this replaces revive and leaves
    // menu where it was.
    Placements::AddPlacementCustom("revive2", "plc_1");
    EXPECT_EQ(Placements::Get(), "level_start|menu revive2") << "an identifier is set again, in its place";
}

TEST_F(PlacementsTest, ShowsCarryThePlacement) {
    AdNetworksManager& ads = ReadyManager();
    // Set before the show, because the text is read when the ad is shown.
    Placements::Set("remote_plc");
    ads.ShowRewardedVideo([](bool) {}, "", false, "", {});
    EXPECT_TRUE(log.Contains("rewarded main: Show with placements: remote_plc"));
}

}  // namespace
