/*
 * Turns two GLSL bodies into a linked program: both stages are compiled behind a version line
 * picked from the running context, then linked. The program held so far is replaced only once the
 * new one has linked, so a failed Build leaves the object as it was.
 */
#include "platform/render/gl/GlProgram.h"

#include <string>

#include "platform/engine/Debug.h"

namespace {

// The bodies are GLSL 3.30 and GLSL ES 3.00 alike; only the version line tells them apart.
std::string_view VersionLine() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // GL ES version strings begin with this prefix; a null string, as without a current context,
    // picks the desktop line.
    const bool es = version != nullptr && std::string_view(version).starts_with("OpenGL ES");
    return es ? "#version 300 es\n" : "#version 330 core\n";
}

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminator. With 0 the buffer still gets one character, which
    // the trimming below removes, so the result is empty.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// 0 when the stage does not compile (logged).
GLuint CompileStage(std::string_view name, GLenum stage, std::string_view body) {
    const GLuint shader = glCreateShader(stage);
    const std::string_view versionLine = VersionLine();
    // GLSL wants the version line ahead of the code, so it goes in as the first piece. Explicit
    // lengths are passed since a string_view need not end in a terminator.
    const GLchar* parts[2] = {versionLine.data(), body.data()};
    const GLint lengths[2] = {static_cast<GLint>(versionLine.size()), static_cast<GLint>(body.size())};
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        Debug::LogError(std::string("GlProgram: the ") + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                        " shader of " + std::string(name) + " does not compile: " + InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() {
    if (_id != 0) glDeleteProgram(_id);
}

bool GlProgram::Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody) {
    const GLuint vertex = CompileStage(name, GL_VERTEX_SHADER, vertexBody);
    // Stays 0 when the vertex stage failed, so the one test below covers both stages.
    const GLuint fragment = vertex != 0 ? CompileStage(name, GL_FRAGMENT_SHADER, fragmentBody) : 0;
    if (fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps what it linked; the stages are no longer needed.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        Debug::LogError("GlProgram: " + std::string(name) + " does not link: " + InfoLog(program, true));
        glDeleteProgram(program);
        return false;
    }
    // Uniform locations fetched from the old program must be looked up again after this.
    if (_id != 0) glDeleteProgram(_id);
    _id = program;
    return true;
}
