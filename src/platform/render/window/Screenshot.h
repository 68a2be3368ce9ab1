#pragma once
// Frame capture: the back buffer of the current GL context, written as an RGB PNG.
#include <filesystem>
#include <vector>

// Call after the frame is drawn and before the buffers are swapped. False, with the reason logged, when
// there is no current GL window or the file cannot be written.
bool SaveScreenshot(const std::filesystem::path& file);

// The back buffer of the current GL window as top-down RGB rows; false, logged, without a window or on a GL
// error.
bool ReadFrame(int& width, int& height, std::vector<unsigned char>& rgb);
// False, logged, when the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<unsigned char>& rgb);
