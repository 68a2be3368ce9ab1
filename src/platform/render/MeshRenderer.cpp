/*
 * Looks the MeshFilter up anew on each call and keeps no pointer to it.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Mesh.h"

MeshFilter* MeshRenderer::Filter() const {
    return gameObject().GetComponent<MeshFilter>();
}
