#pragma once
// Draws the mesh of the MeshFilter on the same object with a shared material. Disabling the component
// hides the object without touching its mesh.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"

class MeshFilter;

class MeshRenderer : public Copyable<MeshRenderer> {
public:
    // Shared: copies of a template keep drawing with the same material object.
    const std::shared_ptr<Material>& SharedMaterial() const { return _sharedMaterial; }
    void SetSharedMaterial(std::shared_ptr<Material> material) { _sharedMaterial = std::move(material); }

    // The mesh holder on the same object, or null.
    MeshFilter* Filter() const;

private:
    std::shared_ptr<Material> _sharedMaterial;
};
