// One content file as it is read at start: CONTENT_FILE names it (the build makes one target per file).
#include "ContentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadWithFile(CONTENT_FILE, data, size);
    return 0;
}
