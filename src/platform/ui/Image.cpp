/*
 * Names fill methods and bounds the fill amount.
 */
#include "platform/ui/Image.h"

#include <cmath>

std::string_view ToString(FillMethod method) {
    switch (method) {
        case FillMethod::None:
            return "None";
        case FillMethod::Horizontal:
            return "Horizontal";
        case FillMethod::Vertical:
            return "Vertical";
        case FillMethod::Radial360:
            return "Radial360";
    }
    return "None";
}

void Image::SetFillAmount(float amount) {
    // Comparisons with NaN are false, so a clamp built on them could let it through.
    _fillAmount = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
}
