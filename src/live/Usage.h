#pragma once
// sinkhole-live's usage text, printed by --help and written into its manual page at build time
// (packaging/linux/MakeLiveManPage.cpp), so the two never differ. The page reads it by its layout: the
// "Usage:" and "or:" lines, a description, then the options, each indented two spaces and its meaning
// after a run of spaces, a longer meaning going on indented under it; a paragraph after them ends it.
#include <string_view>

inline constexpr std::string_view LIVE_USAGE =
    "Usage: sinkhole-live [options]\n"
    "  or:  sinkhole-live [--data-dir DIR | --database URL] new-token\n"
    "The other side of the game's services: receives its analytics events, progress reports and house-ads\n"
    "reports, serves its remote configuration and house-ads feed, and shows them on a console page.\n"
    "\n"
    "  --listen HOST       the address to listen on (default 127.0.0.1)\n"
    "  --port N            the port (default 8780; 0: any free port)\n"
    "  --data-dir DIR      where the SQLite database lives (default $XDG_DATA_HOME/sinkhole-live,\n"
    "                      else ~/.local/share/sinkhole-live)\n"
    "  --database URL      a postgresql:// address instead of SQLite in the data folder\n"
    "  --feed FILE         a house-ads feed (pictures beside it) to start from while the feed is empty\n"
    "  --rate-limit N      requests per second per address on the receiving endpoints (default 100; 0: off)\n"
    "  --threads N         threads answering requests (default 16)\n"
    "  --help, --version   print this text or the version, and stop\n"
    "\n"
    "new-token replaces the operator token and prints the new one once.\n";
