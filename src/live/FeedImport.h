#pragma once
// Starts the server's feed from a house-ads feed file (the game's content/ads/house.json, say): the
// creatives that keep the feed's rules, with their pictures from beside the file; the others are named
// on standard error and left out. Gives how many were taken.
#include <filesystem>

class LiveStore;

int ImportFeed(LiveStore& store, const std::filesystem::path& file);
