#pragma once
// The events command of the sinkhole program, for looking at the analytics outbox:
//   list   every event not yet taken by a collector, oldest first, one a line:
//          id, UTC time, name and parameters (name=value, in order), separated by tabs
// Looking changes nothing. Exit codes: 0 done, 1 the outbox cannot be read whole (what can be read is
// listed), 2 usage error.
#include <filesystem>
#include <ostream>
#include <span>
#include <string>

// args are the words after "events".
int RunEventsCommand(const std::filesystem::path& dataDir, std::span<const std::string> args,
                     std::ostream& out, std::ostream& err);
