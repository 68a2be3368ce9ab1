// sinkhole: the game, or with `prefs` the tool that reads and edits its saved values, or with `events` the
// tool that shows the analytics events waiting to be uploaded, or with `levels check` the one that plays
// every level with the autoplay bot, or with `edit` the level editor.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ContentDir.h"
#include "app/Game.h"
#include "app/LevelsCheck.h"
#include "editor/EditorProgram.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/analytics/EventsCommand.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/PrefsCommand.h"

namespace {

// Listing a data folder that does not exist is a mistyped --data-dir far more often than an empty one.
bool SaysTheDataFolderIsMissing(const std::filesystem::path& dataDir, std::span<const std::string> tool) {
    if (tool.size() != 1 || tool[0] != "list" || std::filesystem::is_directory(dataDir)) return false;
    std::cerr << "sinkhole: no data folder " << dataDir.string() << " (nothing was ever saved there)\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParsedCommandLine parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::cerr << UsageErrorText(parsed.error);
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    if (options.version) {
        std::cout << "sinkhole " << SINKHOLE_VERSION << "\n";
        return 0;
    }
    if (options.logFile) {
        auto sink = FileLogSink::Open(options.logFile->string(),
                                      ShownCommandLine(args) + " (process " + std::to_string(getpid()) + ")");
        if (!sink) {
            std::cerr << "sinkhole: cannot open the log file " << options.logFile->string() << "\n";
            return 1;
        }
        Debug::AddSink(std::move(sink));
    }
    if (options.prefs) {
        const std::filesystem::path dataDir = options.dataDir.value_or(DefaultDataDir());
        if (SaysTheDataFolderIsMissing(dataDir, *options.prefs)) return 1;
        // Looking never changes the store: only set and delete open it for writing.
        auto store = PrefsCommandChangesStore(*options.prefs) ? KeyValueStore::Open(dataDir)
                                                              : KeyValueStore::OpenForReading(dataDir);
        return RunPrefsCommand(*store, *options.prefs, std::cout, std::cerr);
    }
    if (options.events) {
        const std::filesystem::path dataDir = options.dataDir.value_or(DefaultDataDir());
        if (SaysTheDataFolderIsMissing(dataDir, *options.events)) return 1;
        return RunEventsCommand(dataDir, *options.events, std::cout, std::cerr);
    }
    if (options.editTool) return RunEditCommand(*options.editTool, ResolveContentDir(options.contentDir));
    if (options.levelTool)
        return RunLevelsCommand(*options.levelTool, ResolveContentDir(options.contentDir), std::cout, std::cerr);
    return RunGame(options);
}
