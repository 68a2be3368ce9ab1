/*
 * Works out how many screen pixels a canvas unit covers, either as a fixed factor or from the
 * screen size measured against a reference resolution. The setters keep the previous factor or
 * resolution when given one that is not positive and finite, since ScaleFactorFor divides and
 * takes logarithms without checking.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Debug.h"

std::string_view ToString(CanvasScaler::ScaleMode mode) {
    switch (mode) {
        case CanvasScaler::ScaleMode::ConstantPixelSize:
            return "ConstantPixelSize";
        case CanvasScaler::ScaleMode::ScaleWithScreenSize:
            return "ScaleWithScreenSize";
    }
    return "ConstantPixelSize";
}

void CanvasScaler::SetScaleFactor(float factor) {
    if (!(factor > 0) || !std::isfinite(factor)) {
        Debug::LogWarning("CanvasScaler: ignoring the scale factor " + std::to_string(factor));
        return;
    }
    _scaleFactor = factor;
}

void CanvasScaler::SetReferenceResolution(Vector2 resolution) {
    if (!(resolution.x > 0 && resolution.y > 0) || !std::isfinite(resolution.x) ||
        !std::isfinite(resolution.y)) {
        Debug::LogWarning("CanvasScaler: ignoring the reference resolution " + std::to_string(resolution.x) +
                          "x" + std::to_string(resolution.y));
        return;
    }
    _referenceResolution = resolution;
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    // NaN counts as 0, which matches the width alone.
    _matchWidthOrHeight = std::isnan(match) ? 0.0f : Mathf::Clamp01(match);
}

float CanvasScaler::ScaleFactorFor(int screenWidth, int screenHeight) const {
    if (_uiScaleMode == ScaleMode::ConstantPixelSize) return _scaleFactor;
    const float widthRatio = static_cast<float>(screenWidth) / _referenceResolution.x;
    const float heightRatio = static_cast<float>(screenHeight) / _referenceResolution.y;
    // The smaller ratio makes the whole reference area fit on the screen.
    if (_screenMatchMode == ScreenMatchMode::Expand) return std::min(widthRatio, heightRatio);
    // Blending logarithms treats doubling and halving evenly: ratios 2 and 0.5 at match 0.5 give
    // 1, where a plain average gives 1.25.
    return std::exp2(
        Mathf::LerpUnclamped(std::log2(widthRatio), std::log2(heightRatio), _matchWidthOrHeight));
}
