#pragma once
// One run of the game: the engine, the store and the frame loop, as the command line asks.
#include "app/CommandLine.h"

// Returns the process exit code.
int RunGame(const Options& options);
