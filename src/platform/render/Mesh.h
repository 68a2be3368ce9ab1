#pragma once
// Mesh data for drawing and for mesh colliders: vertices, triangle indices (three per triangle), per-vertex
// normals, optional texture coordinates and bounds. Normals and bounds change only when asked for. Arrays
// can be rewritten in place at a fixed size, so a mesh regenerated every frame never allocates.
// Triangles are wound clockwise seen from their front; the renderer converts to its own convention.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

struct Bounds {
    Vector3 min, max;

    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Size() const { return max - min; }
};

class Mesh {
public:
    std::span<const Vector3> Vertices() const { return _vertices; }
    std::span<const int> Triangles() const { return _triangles; }
    // Either empty or one per vertex.
    std::span<const Vector3> Normals() const { return _normals; }
    // Either empty or one per vertex.
    std::span<const Vector2> Uv() const { return _uv; }
    const Bounds& bounds() const { return _bounds; }
    int VertexCount() const { return static_cast<int>(_vertices.size()); }

    // Bumped by every change, so that colliders and the renderer can tell when to rebuild or re-upload.
    std::uint64_t Version() const { return _version; }

    // Replace a whole array, reusing its storage when it is large enough. Normals and texture coordinates
    // that are present follow a change of the vertex count (new entries are zero).
    void SetVertices(std::span<const Vector3> vertices);
    void SetTriangles(std::span<const int> triangles);
    // Refused with an error unless empty or one per vertex.
    void SetNormals(std::span<const Vector3> normals);
    void SetUv(std::span<const Vector2> uv);

    // Write access at the current size. Asking for it counts as a change.
    std::span<Vector3> EditVertices();
    std::span<int> EditTriangles();

    // Per vertex, from the triangles that use it, weighted by their area; a vertex that no proper triangle
    // uses gets a zero normal. Triangles with an index out of range are skipped.
    void RecalculateNormals();
    void RecalculateBounds();
    // Empties every array (keeping their storage) and the bounds.
    void Clear();

    // Whether the index count is a multiple of three and every index names a vertex.
    bool TrianglesValid() const;

private:
    void Changed() { ++_version; }

    std::vector<Vector3> _vertices;
    std::vector<int> _triangles;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uv;
    Bounds _bounds;
    std::uint64_t _version = 0;
};

// Holds the mesh that its object draws; template copies share the mesh.
class MeshFilter final : public Copyable<MeshFilter> {
public:
    MeshFilter() = default;
    explicit MeshFilter(std::shared_ptr<Mesh> mesh) : _sharedMesh(std::move(mesh)) {}

    const std::shared_ptr<Mesh>& SharedMesh() const { return _sharedMesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _sharedMesh = std::move(mesh); }

private:
    std::shared_ptr<Mesh> _sharedMesh;
};
