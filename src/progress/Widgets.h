#pragma once
// The few interface pieces the progress screens are made of, in the game's look: tinted shapes, labels,
// rounded buttons whose press runs a function, full-screen panels on a canvas of their own.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/ui/UiLayout.h"

class Button;
class GameObject;
class Image;
struct Sprite;

namespace Widgets {

inline constexpr Color TEXT = Color::White();
inline constexpr Color DIM{0.04f, 0.05f, 0.12f, 0.65f};
inline constexpr Color CARD = Color::FromHex(0x4B3BD6);
inline constexpr Color ORANGE = Color::FromHex(0xFF8A00);
inline constexpr Color TEAL = Color::FromHex(0x00B8A9);
inline constexpr Color PINK = Color::FromHex(0xFF3F80);
inline constexpr Color GOLD = Color::FromHex(0xFFC107);
inline constexpr Color STAR_OFF{1, 1, 1, 0.25f};
inline constexpr Color LOCKED = Color::FromHex(0x3A3F58);
inline constexpr Color UNLOCKED = Color::FromHex(0x6A5CF0);

// A white picture of that name, which the interface renderer draws by it ("..._rounded", "ui/ring").
std::shared_ptr<const Sprite> Picture(std::string name);

Image* AddPicture(std::string name, GameObject& parent, const Placement& placement, std::string picture,
                  Color color);

Button* AddButton(std::string name, GameObject& parent, const Placement& placement, Color color,
                  std::string_view label, int fontSize, std::function<void()> onClick);

// A canvas of its own scaled like the game's screens, drawn in `sortingOrder`.
GameObject* CreateCanvas(std::string name, int sortingOrder);

// A full-screen panel whose dimmed backdrop keeps presses from reaching what lies below; hidden.
GameObject* CreatePanel(std::string name, GameObject& canvas);

// Three stars in a row, the first `stars` lit; returns the row's object.
GameObject* AddStars(std::string name, GameObject& parent, const Placement& placement, float starSize);
void ShowStars(GameObject& row, int stars);

// "21.3 s"
std::string Seconds(float seconds);

}  // namespace Widgets
