#pragma once
// The prefs command of the sinkhole program, for looking at and mending the persistent store:
//   list                          every entry as key, kind, value separated by tabs, sorted by key
//   get KEY                       the value of KEY
//   set KEY int|float|text VALUE  stores VALUE, which must be valid for the kind (the game's settings,
//                                 "settings_...", only as text)
//   delete KEY                    removes KEY
// Printed texts have their control characters escaped (\t, \n, \\, \xHH, \uHHHH).
// Exit codes: 0 done, 1 no such key, a read-only store or the store failed, 2 usage error.
#include <ostream>
#include <span>
#include <string>

#include "platform/storage/KeyValueStore.h"

// args are the words after "prefs".
// True for the verbs that write (set, delete); the others open the store only for reading.
bool PrefsCommandChangesStore(std::span<const std::string> args);

int RunPrefsCommand(KeyValueStore& store, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err);
