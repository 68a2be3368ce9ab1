#pragma once
// A linked GLSL program. The sources are bodies without a version line: the program adds the one line
// that differs between desktop GL and GL ES, so the same bodies can serve both.
#include <string_view>

#include "platform/render/gl/GlApi.h"

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; on failure the driver's message is logged under the name and the result is false.
    bool Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody);

    GLuint Id() const { return _id; }
    // -1 for a uniform the program does not use; setting that one does nothing.
    GLint Uniform(const char* name) const { return glGetUniformLocation(_id, name); }

private:
    GLuint _id = 0;
};
