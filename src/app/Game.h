#pragma once
// One run of the game: the engine, the store and the frame loop, as the command line asks.
#include <cstdint>

#include "app/CommandLine.h"

// Returns the process exit code.
int RunGame(const Options& options);

// The seed a run starts from: --seed when given; else the system's in a player's window, so that every
// install draws its own numbers (the rate-us share, the first colours); else the fixed default, so that
// headless runs, the bot and screenshots come out the same every time.
std::uint64_t RunSeed(const Options& options, bool windowed);
