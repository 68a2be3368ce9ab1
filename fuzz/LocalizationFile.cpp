// content/localization.json as the interface's words are read from it.
#include "ContentFuzz.h"
#include "platform/framework/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ContentCopy copy(Localization::FILE_NAME);
    copy.Write(Localization::FILE_NAME, data, size);
    std::string error = Localization::Load(copy.folder / Localization::FILE_NAME);
    if (!error.empty()) FUZZ_CHECK(error.find(Localization::FILE_NAME) != std::string::npos, error);
    // Whatever was read, a lookup and a format of any key are safe.
    Localization::Format("game.stage", {"1", "2"});
    Localization::Word(fuzz::Text(data, std::min<size_t>(size, 64)));
    return 0;
}
