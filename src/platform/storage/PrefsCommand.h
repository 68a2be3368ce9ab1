#pragma once
// The prefs command of the sinkhole program, for looking at and mending the persistent store:
//   list                          every entry as key, kind, value separated by tabs, sorted by key
//   get KEY                       the value of KEY
//   set KEY int|float|text VALUE  stores VALUE, which must be valid for the kind
//   delete KEY                    removes KEY
// Exit codes: 0 done, 1 no such key or the store failed, 2 usage error.
#include <ostream>
#include <span>
#include <string>

#include "platform/storage/KeyValueStore.h"

// args are the words after "prefs".
int RunPrefsCommand(KeyValueStore& store, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err);
