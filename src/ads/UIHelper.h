#pragma once
// Builds an overlay canvas with a message window that the user cannot dismiss; editor-bound events may
// call it.
#include <memory>
#include <string_view>

#include "platform/engine/Component.h"

class Canvas;
class RectTransform;
struct Sprite;

class UIHelper : public Copyable<UIHelper> {
public:
    static constexpr int SORTING_ORDER = 90;

    void ShowUnhideableWindow(std::string_view message);
    Canvas* CreateCanvas();
    // -1 x -1 is the main camera's pixel size.
    RectTransform* CreateRect(GameObject& parent, float w, float h);
    std::shared_ptr<const Sprite> spriteZero();

private:
    std::shared_ptr<const Sprite> _sprZero;
};
