#pragma once
// A full-width translucent black strip at the screen edge where the banner sits, visible while a banner is
// showing (or always). Its height follows the screen's pixel density.
#include "platform/engine/Component.h"

class BannerOverlay : public Copyable<BannerOverlay> {
public:
    static constexpr float DPI_TO_HEIGHT = 3.2026143f;  // the float nearest 490/153: about 0.3122 inch
    static constexpr int SORTING_ORDER = 125;

    static float BannerHeight();

    GameObject* _panel = nullptr;
    float timer = 0;

    void Start() override;
    void Update() override;
    void Create();

private:
    Routine WaitAdnetw();
};
