#pragma once
// Shared materials: every renderer that holds the same Material draws with its current values, so changing
// one recolours them all. A material has a main colour, shader keywords switched on or off, and colour
// properties addressed by integer identifiers that Shader::PropertyToID hands out for names, and optionally a
// swell that the renderer applies to the vertices of everything drawn with it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/VertexWave.h"

class Shader {
public:
    // The same name always gives the same identifier within a run; look it up once and keep it.
    static int PropertyToID(std::string_view name);
};

class Material {
public:
    explicit Material(std::string name = "Material") : _name(std::move(name)) {}

    const std::string& Name() const { return _name; }

    Color MainColor() const { return _mainColor; }
    void SetMainColor(Color color) { _mainColor = color; }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;

    void SetColor(int propertyId, Color color);
    // Transparent black for a property never set on this material.
    Color GetColor(int propertyId) const;

    // A waved mesh is shaded in facets, each triangle by the plane its moved vertices span, so it suits
    // meshes whose triangles have vertices of their own.
    const std::optional<VertexWave>& Wave() const { return _wave; }
    void SetWave(std::optional<VertexWave> wave) { _wave = wave; }

private:
    struct ColorProperty {
        int id;
        Color value;
    };

    std::string _name;
    Color _mainColor = Color::White();
    std::vector<std::string> _keywords;
    std::vector<ColorProperty> _colors;
    std::optional<VertexWave> _wave;
};
