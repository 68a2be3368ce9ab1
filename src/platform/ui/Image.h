#pragma once
// A picture stretched over its rectangle and tinted by its colour; without a picture, a plain rectangle of
// its colour. A fill method other than None shows only the fill amount of it:
//   Horizontal: fill origin 0 grows from the left edge, 1 from the right;
//   Vertical:   0 from the bottom, 1 from the top;
//   Radial360:  a sweep around the centre starting at the bottom (0), right (1), top (2) or left (3),
//               clockwise unless the clockwise flag is off.
// Presses hit the whole rectangle whatever the fill.
#include <memory>
#include <string_view>

#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
std::string_view ToString(FillMethod method);

class Image : public Copyable<Image, Graphic> {
public:
    const std::shared_ptr<const Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) { _sprite = std::move(sprite); }

    FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method) { _fillMethod = method; }
    int FillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int origin) { _fillOrigin = origin; }
    bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool clockwise) { _fillClockwise = clockwise; }
    float FillAmount() const { return _fillAmount; }
    // Clamped to 0..1; not a number counts as 0.
    void SetFillAmount(float amount);

private:
    std::shared_ptr<const Sprite> _sprite;
    FillMethod _fillMethod = FillMethod::None;
    int _fillOrigin = 0;
    bool _fillClockwise = true;
    float _fillAmount = 1.0f;
};
