// Writes the manual page sinkhole(6) from the command line's own tables: sinkhole_make_manpage FILE VERSION.
#include <fstream>
#include <iostream>

#include "app/CommandLine.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: sinkhole_make_manpage FILE VERSION\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::trunc);
    out << ManPage(argv[2]);
    return out.good() ? 0 : 1;
}
