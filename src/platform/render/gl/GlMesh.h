#pragma once
// One mesh on the GPU: positions at attribute 0, normals at attribute 1 (a mesh without normals leaves the
// attribute to its constant value), 32-bit indices. Uploading again writes into the buffers in place while
// they are large enough, so a mesh rewritten every frame costs no GPU allocation.
#include "platform/render/gl/GlApi.h"

class Mesh;

class GlMesh {
public:
    static constexpr GLuint POSITION_ATTRIBUTE = 0;
    static constexpr GLuint NORMAL_ATTRIBUTE = 1;

    GlMesh() = default;
    ~GlMesh();
    GlMesh(const GlMesh&) = delete;
    GlMesh& operator=(const GlMesh&) = delete;

    // The mesh's triangles must be valid (Mesh::TrianglesValid): the GPU does not check indices.
    void Upload(const Mesh& mesh);
    void Bind() const { glBindVertexArray(_vao); }
    GLsizei IndexCount() const { return _indexCount; }

private:
    struct Buffer {
        GLuint id = 0;
        GLsizeiptr capacity = 0;  // bytes
    };

    void Fill(GLenum target, Buffer& buffer, const void* data, GLsizeiptr bytes);

    GLuint _vao = 0;
    Buffer _positions, _normals, _indices;
    GLsizei _indexCount = 0;
    bool _uploaded = false;
};
