#include "platform/render/Mesh.h"

#include <string>

#include "platform/engine/Debug.h"

void Mesh::SetVertices(std::span<const Vector3> vertices) {
    _vertices.assign(vertices.begin(), vertices.end());
    if (!_normals.empty()) _normals.resize(_vertices.size());
    if (!_uv.empty()) _uv.resize(_vertices.size());
    Changed();
}

void Mesh::SetTriangles(std::span<const int> triangles) {
    _triangles.assign(triangles.begin(), triangles.end());
    Changed();
}

void Mesh::SetNormals(std::span<const Vector3> normals) {
    if (!normals.empty() && normals.size() != _vertices.size()) {
        Debug::LogError("Mesh.SetNormals: " + std::to_string(normals.size()) + " normals for " +
                        std::to_string(_vertices.size()) + " vertices; the normals stay as they were");
        return;
    }
    _normals.assign(normals.begin(), normals.end());
    Changed();
}

void Mesh::SetUv(std::span<const Vector2> uv) {
    if (!uv.empty() && uv.size() != _vertices.size()) {
        Debug::LogError("Mesh.SetUv: " + std::to_string(uv.size()) + " texture coordinates for " +
                        std::to_string(_vertices.size()) + " vertices; they stay as they were");
        return;
    }
    _uv.assign(uv.begin(), uv.end());
    Changed();
}

std::span<Vector3> Mesh::EditVertices() {
    Changed();
    return _vertices;
}

std::span<int> Mesh::EditTriangles() {
    Changed();
    return _triangles;
}

namespace {
// Whether every triangle owns its three vertices, in order: a faceted mesh such as the sea.
bool IsFaceted(std::span<const int> triangles, size_t vertexCount) {
    if (triangles.size() != vertexCount || vertexCount % 3 != 0) return false;
    for (size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] != static_cast<int>(i)) return false;
    return true;
}
}  // namespace

void Mesh::RecalculateNormals() {
    const size_t count = _vertices.size();
    if (IsFaceted(_triangles, count)) {
        // The same result as below, a third of the square roots: each vertex has one face.
        _normals.resize(count);
        for (size_t t = 0; t < count; t += 3) {
            Vector3 face =
                Vector3::Cross(_vertices[t + 1] - _vertices[t], _vertices[t + 2] - _vertices[t]).Normalized();
            _normals[t] = _normals[t + 1] = _normals[t + 2] = face;
        }
        Changed();
        return;
    }
    _normals.assign(count, Vector3{});
    for (size_t t = 0; t + 2 < _triangles.size(); t += 3) {
        const auto a = static_cast<size_t>(_triangles[t]);
        const auto b = static_cast<size_t>(_triangles[t + 1]);
        const auto c = static_cast<size_t>(_triangles[t + 2]);
        // Negative indices wrap to huge values and fail the same test.
        if (a >= count || b >= count || c >= count) continue;
        // For a clockwise triangle seen from its front this cross product points to the front; its length
        // is twice the area, which gives the weighting.
        Vector3 face = Vector3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
        _normals[a] += face;
        _normals[b] += face;
        _normals[c] += face;
    }
    for (Vector3& n : _normals) n = n.Normalized();
    Changed();
}

void Mesh::RecalculateBounds() {
    if (_vertices.empty()) {
        _bounds = {};
    } else {
        _bounds = {_vertices[0], _vertices[0]};
        for (const Vector3& v : _vertices) {
            _bounds.min = Vector3::Min(_bounds.min, v);
            _bounds.max = Vector3::Max(_bounds.max, v);
        }
    }
    Changed();
}

void Mesh::Clear() {
    _vertices.clear();
    _triangles.clear();
    _normals.clear();
    _uv.clear();
    _bounds = {};
    Changed();
}

bool Mesh::TrianglesValid() const {
    if (_triangles.size() % 3 != 0) return false;
    for (int index : _triangles)
        if (index < 0 || index >= VertexCount()) return false;
    return true;
}
