#include "platform/render/gl/GlMesh.h"

#include "platform/render/Mesh.h"

// The mesh's arrays go to the GPU as they are, without a staging copy.
static_assert(sizeof(Vector3) == 3 * sizeof(GLfloat));
static_assert(sizeof(int) == sizeof(GLuint));

GlMesh::~GlMesh() {
    for (Buffer* b : {&_positions, &_normals, &_indices})
        if (b->id != 0) glDeleteBuffers(1, &b->id);
    if (_vao != 0) glDeleteVertexArrays(1, &_vao);
}

void GlMesh::Upload(const Mesh& mesh) {
    if (_vao == 0) {
        glGenVertexArrays(1, &_vao);
        for (Buffer* b : {&_positions, &_normals, &_indices}) glGenBuffers(1, &b->id);
    }
    glBindVertexArray(_vao);

    const auto vertices = mesh.Vertices();
    Fill(GL_ARRAY_BUFFER, _positions, vertices.data(), static_cast<GLsizeiptr>(vertices.size_bytes()));
    glVertexAttribPointer(POSITION_ATTRIBUTE, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
    glEnableVertexAttribArray(POSITION_ATTRIBUTE);

    const auto normals = mesh.Normals();
    if (normals.empty()) {
        glDisableVertexAttribArray(NORMAL_ATTRIBUTE);
    } else {
        Fill(GL_ARRAY_BUFFER, _normals, normals.data(), static_cast<GLsizeiptr>(normals.size_bytes()));
        glVertexAttribPointer(NORMAL_ATTRIBUTE, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
        glEnableVertexAttribArray(NORMAL_ATTRIBUTE);
    }

    // The element buffer binding belongs to the vertex array, so it is bound while that is.
    const auto triangles = mesh.Triangles();
    Fill(GL_ELEMENT_ARRAY_BUFFER, _indices, triangles.data(),
         static_cast<GLsizeiptr>(triangles.size_bytes()));
    _indexCount = static_cast<GLsizei>(triangles.size());

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _uploaded = true;
}

void GlMesh::Fill(GLenum target, Buffer& buffer, const void* data, GLsizeiptr bytes) {
    glBindBuffer(target, buffer.id);
    if (bytes <= buffer.capacity) {
        if (bytes > 0) glBufferSubData(target, 0, bytes, data);
        return;
    }
    // A mesh that outgrows its buffers after the first upload is one that changes: say so to the driver.
    glBufferData(target, bytes, data, _uploaded ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    buffer.capacity = bytes;
}
