#pragma once
// Small dialogs of the outside client libraries' stand-ins, built from the interface model so that a window
// draws them and headless runs hit-test them like any screen: a canvas over everything else whose dimmed
// backdrop takes every press, a rounded card, texts and buttons. Positions and sizes are in units of a
// 1080 x 1920 reference screen, relative to the parent's centre.
//
//   ModalDialog dialog("ConsentDialog");
//   dialog.Label(dialog.card, "Title", {0, 300}, {800, 120}, "Your privacy", 64);
//   Button* ok = dialog.AddButton(dialog.card, "ConfirmButton", {0, -300}, {500, 140}, GREEN, "CONFIRM");
#include <string>
#include <string_view>

#include "platform/engine/Math.h"

class Button;
class FocusGroup;
class GameObject;
class Image;
class Text;

class ModalDialog {
public:
    // Above the game's screens and overlays.
    static constexpr int SORTING_ORDER = 1000;

    // Creates the dialog's root (kept through scene loads) with its backdrop and a card of that size.
    ModalDialog(std::string name, Vector2 cardSize, Color cardColor = Color::FromHex(0xFFFFFF));

    GameObject* root = nullptr;
    GameObject* card = nullptr;
    // Keys and pads answer the dialog's buttons; the owner may pick the first focus and bind back.
    FocusGroup* focus = nullptr;

    Text* Label(GameObject* parent, std::string name, Vector2 position, Vector2 size, std::string_view text,
                int fontSize, Color color = Color::FromHex(0x1F2A44)) const;
    // A rounded button with its caption; the caller binds its onClick.
    Button* AddButton(GameObject* parent, std::string name, Vector2 position, Vector2 size, Color color,
                      std::string_view caption, int fontSize = 48) const;
    // The caption of a button made by AddButton.
    static Text* Caption(const Button& button);
};
