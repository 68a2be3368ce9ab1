#pragma once
// The editor's own interface over the level: the marks on the selection and on items that break a rule,
// the box being dragged, the panel (palette, grid, properties, the broken rules, the last message) and the
// help. Drawn by the game's interface renderer on a canvas of its own, laid out by EditorLayout.
#include <memory>
#include <vector>

#include "editor/EditorLayout.h"
#include "editor/EditorSession.h"

class GameObject;
class Image;
class Text;
struct Sprite;

class EditorOverlay {
public:
    EditorOverlay();
    // Lays everything out again as the editor and the session stand now.
    void Show(const LevelEditor& editor, const EditorSession& session, const EditorLayout& layout);
    void SetVisible(bool visible);

private:
    struct Button {
        Image* image = nullptr;
        Text* label = nullptr;
    };
    Button MakeButton(const char* name);
    Image* MakeImage(const char* name, GameObject& parent, const char* picture);
    Text* MakeLabel(const char* name, GameObject& parent, int size);
    Image* Marker(size_t index);

    GameObject* _root = nullptr;
    GameObject* _marks = nullptr;
    std::shared_ptr<const Sprite> _plain, _ring;
    Image* _panel = nullptr;
    Text* _title = nullptr;
    Text* _status = nullptr;
    std::vector<Button> _palette;
    Button _grid;
    std::vector<Button> _fields;
    std::vector<Text*> _problems;
    std::vector<Image*> _markers;
    Image* _box = nullptr;
    GameObject* _help = nullptr;
    std::vector<Text*> _helpLines;
};
