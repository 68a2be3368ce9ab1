#pragma once
// Frame capture: the back buffer of the current GL context, written as an RGB PNG.
#include <filesystem>

// Call after the frame is drawn and before the buffers are swapped. False, with the reason logged, when
// there is no current GL window or the file cannot be written.
bool SaveScreenshot(const std::filesystem::path& file);
