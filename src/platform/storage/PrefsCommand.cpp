/*
 * Checks one prefs command line in full, then carries it out on the store handed in, and turns the
 * outcome into an exit code. RunPrefsCommand tests the words first, then the state of the store,
 * and only then runs a verb, so a malformed command gives the usage error whatever the store is
 * like. Results go to out and every complaint to err, which keeps piped output free of messages.
 * Nothing is kept between calls; the only lasting state is in the store.
 */
#include "platform/storage/PrefsCommand.h"

#include <cstdio>

#include "platform/engine/EscapedText.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/ValueText.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "usage: sinkhole [--data-dir DIR] prefs list\n"
    "       sinkhole [--data-dir DIR] prefs get KEY\n"
    "       sinkhole [--data-dir DIR] prefs set KEY int|float|text VALUE\n"
    "       sinkhole [--data-dir DIR] prefs delete KEY\n";

// Returns the exit code so that a caller can report and leave in one statement. With an empty
// problem only the usage text is printed.
int Usage(std::ostream& err, std::string_view problem = {}) {
    if (!problem.empty()) err << "prefs: " << problem << "\n";
    err << USAGE;
    return EXIT_USAGE;
}

int NoSuchKey(std::ostream& err, const std::string& key) {
    err << "prefs: no key \"" << key << "\"\n";
    return EXIT_FAILED;
}

// Expects the word count to be checked already. Each rejection returns before a Set call, so a bad
// kind or value leaves the old entry as it was.
int Set(KeyValueStore& store, const std::string& key, const std::string& kindText, const std::string& value,
        std::ostream& err) {
    std::optional<PrefKind> kind = ParsePrefKind(kindText);
    if (!kind) return Usage(err, "unknown kind \"" + kindText + "\"");
    // The game reads its settings only as text; a number stored under such a key would be ignored.
    if (*kind != PrefKind::Text && GameSettings::IsStoreKey(key))
        return Usage(err, "\"" + key +
                              "\" is one of the game's settings, which are stored as text: prefs set \"" +
                              key + "\" text " + value);
    bool stored = false;
    switch (*kind) {
        case PrefKind::Int: {
            std::optional<int> number = ValueText::ParseInt(value);
            if (!number) return Usage(err, "\"" + value + "\" is not a 32-bit integer");
            stored = store.SetInt(key, *number);
            break;
        }
        case PrefKind::Float: {
            std::optional<float> number = ValueText::ParseFloat(value);
            if (!number) return Usage(err, "\"" + value + "\" is not a finite float");
            stored = store.SetFloat(key, *number);
            break;
        }
        case PrefKind::Text:
            stored = store.SetString(key, value);
            break;
    }
    if (stored) return EXIT_DONE;
    err << "prefs: cannot store \"" << key << "\"\n";
    return EXIT_FAILED;
}

}  // namespace

int RunPrefsCommand(KeyValueStore& store, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err) {
    if (args.empty()) return Usage(err);
    const std::string& verb = args[0];
    // The verb itself is not counted: "set lives int 3" is four words, so arity is 3. A missing or
    // surplus word makes the command unknown.
    const size_t arity = args.size() - 1;
    const bool known = (verb == "list" && arity == 0) || (verb == "get" && arity == 1) ||
                       (verb == "set" && arity == 3) || (verb == "delete" && arity == 1);
    if (!known) return Usage(err);
    // A store that fell back to memory would show nothing and keep nothing: say so instead.
    if (store.IsFallback()) {
        err << "prefs: the store file could not be opened; nothing was read or written\n";
        return EXIT_FAILED;
    }
    // A read-only store accepts writes into memory, so without this test a set would report
    // success for a value that is gone when the process ends.
    if (PrefsCommandChangesStore(args) && store.IsReadOnly()) {
        err << "prefs: " << store.Path().string() << " can only be read; nothing was changed\n";
        return EXIT_FAILED;
    }
    if (verb == "list") {
        for (const PrefEntry& entry : store.List()) {
            // Escaping turns tabs and newlines inside a text into visible sequences, so each entry
            // stays on one line with exactly two real tabs.
            out << EscapedText(entry.key) << '\t' << EscapedText(entry.kind) << '\t'
                << EscapedText(entry.value) << '\n';
        }
        return EXIT_DONE;
    }
    if (verb == "get") {
        std::optional<PrefEntry> entry = store.Find(args[1]);
        if (!entry) return NoSuchKey(err, args[1]);
        out << EscapedText(entry->value) << '\n';
        return EXIT_DONE;
    }
    if (verb == "delete") return store.DeleteKey(args[1]) ? EXIT_DONE : NoSuchKey(err, args[1]);
    return Set(store, args[1], args[2], args[3], err);
}

// Looks at the verb alone, so a set with missing words counts as changing too.
bool PrefsCommandChangesStore(std::span<const std::string> args) {
    return !args.empty() && (args[0] == "set" || args[0] == "delete");
}
