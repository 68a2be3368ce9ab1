/*
 * Uploads a mesh when its entry is new or its version moved, and hands out that entry's copy; a
 * rejected mesh keeps its entry, so it is checked again only after a version change.
 */
#include "platform/render/gl/GlMeshCache.h"

#include <string>

#include "platform/engine/Debug.h"
#include "platform/render/Mesh.h"

const GlMesh* GlMeshCache::Prepare(const std::shared_ptr<Mesh>& mesh) {
    auto [it, added] = _entries.try_emplace(mesh);
    Entry& entry = it->second;
    // A new entry starts at version 0, which the mesh may have too, so `added` forces the first
    // check.
    if (added || entry.version != mesh->Version()) {
        entry.version = mesh->Version();
        const bool valid = mesh->TrianglesValid();
        if (!valid && (added || entry.drawable))
            Debug::LogWarning("Renderer3D: a mesh of " + std::to_string(mesh->VertexCount()) +
                              " vertices has triangles naming missing vertices; it is not drawn");
        if (valid) entry.gpu.Upload(*mesh);
        entry.drawable = valid;
    }
    return entry.drawable ? &entry.gpu : nullptr;
}

void GlMeshCache::EvictDead() {
    std::erase_if(_entries, [](const auto& pair) { return pair.first.expired(); });
}
