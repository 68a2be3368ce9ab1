#pragma once
// The GPU copies of the meshes being drawn, one per Mesh object: uploaded the first time a mesh is drawn,
// uploaded again only when its version changed, freed once nobody holds the mesh any more.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/render/gl/GlMesh.h"

class Mesh;

class GlMeshCache {
public:
    // The up-to-date GPU copy, or null for a mesh whose triangles name missing vertices (logged once each
    // time it turns bad). The pointer stays valid until EvictDead.
    const GlMesh* Prepare(const std::shared_ptr<Mesh>& mesh);
    // Frees the copies of meshes that died.
    void EvictDead();
    int Count() const { return static_cast<int>(_entries.size()); }

private:
    struct Entry {
        std::uint64_t version = 0;
        bool drawable = false;
        GlMesh gpu;
    };

    // Keyed by ownership rather than address: a key keeps its mesh's control block alive, so a new mesh
    // made where a dead one lived is never taken for it.
    std::map<std::weak_ptr<Mesh>, Entry, std::owner_less<>> _entries;
};
