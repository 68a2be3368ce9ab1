#pragma once
// How a canvas maps its units to screen pixels. Constant pixel size uses a fixed factor; scale with screen
// size compares the screen to a reference resolution and blends the width and height ratios in log space:
// factor = 2^lerp(log2(screen width / reference width), log2(screen height / reference height), match),
// so match 0 follows the width, 1 the height, and 0.5 their geometric mean. Expand instead takes the
// smaller of the two ratios, so the reference area always fits on the screen whatever its shape.
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class CanvasScaler : public Copyable<CanvasScaler> {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand };

    ScaleMode UiScaleMode() const { return _uiScaleMode; }
    void SetUiScaleMode(ScaleMode mode) { _uiScaleMode = mode; }

    // Constant pixel size: screen pixels per canvas unit. Must be positive; otherwise logged and kept.
    float ScaleFactor() const { return _scaleFactor; }
    void SetScaleFactor(float factor);
    // Scale with screen size. Both sides must be positive; otherwise logged and kept.
    Vector2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vector2 resolution);
    ScreenMatchMode MatchMode() const { return _screenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { _screenMatchMode = mode; }
    // Clamped to 0..1; used by MatchWidthOrHeight.
    float MatchWidthOrHeight() const { return _matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);

    // Screen pixels per canvas unit on a screen of this size in pixels.
    float ScaleFactorFor(int screenWidth, int screenHeight) const;

private:
    ScaleMode _uiScaleMode = ScaleMode::ConstantPixelSize;
    float _scaleFactor = 1.0f;
    Vector2 _referenceResolution{800, 600};
    float _matchWidthOrHeight = 0.0f;
    ScreenMatchMode _screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
};

std::string_view ToString(CanvasScaler::ScaleMode mode);
