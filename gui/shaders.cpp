// SPDX-License-Identifier: GPL-3.0-or-later
// Building GL programs from the shader files beside the game.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "assets/filebuffer.h"
#include "core/diagnostics.h"
#include "gui/handler.h"

namespace {

const char* shaderKind(GLenum type)
{
    switch (type) {
    case GL_VERTEX_SHADER: return "vertex";
    case GL_GEOMETRY_SHADER: return "geometry";
    default: return "fragment";
    }
}

// A shader's or a program's info log.
std::string infoLog(GLuint object, void (*getiv)(GLuint, GLenum, GLint*),
                    void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*))
{
    GLint length = 0;
    getiv(object, GL_INFO_LOG_LENGTH, &length);
    // The extra byte and the zero fill keep the result terminated even when the object has no log:
    // with length 0 the buffer is a single zero byte and the string comes back empty.
    std::unique_ptr<char[]> log(new char[static_cast<size_t>(length) + 1]());
    getLog(object, length, nullptr, log.get());
    return log.get();
}

}  // namespace

// Returns only once the shader has compiled: a missing, empty or uncompilable file ends the
// process, so loadProgram uses the result unchecked. Exit code 310 does not fit in eight bits, so
// a POSIX parent sees 310 - 256 = 54.
GLuint GHandler::compileShader(GLenum type, const std::string& path, const std::string& defines)
{
    FileBuffer file;
    const bool opened = file.open(path);
    if (file.length() == 0) {
        std::cerr << "Shader file \"" << path << "\" is " << (opened ? "empty" : "missing or unreadable")
                  << std::endl;
        std::exit(310);
    }
    std::unique_ptr<char[]> source(new char[file.length() + 1]);
    file.readBytes(source.get(), file.length());
    source[file.length()] = '\0';
    file.close();

    const GLuint shader = glCreateShader(type);
    std::cout << "SOURCE:\n" << source.get() << std::endl;
    std::string text = source.get();
    if (!defines.empty()) {
        // GLSL lets only comments and white space stand before #version, so the defines go in
        // after the first line: if that is "#version 330", its newline is at index 12 and they
        // start at 13. They must end in a newline of their own, or their last line runs into the
        // source's second. Line numbers in the compile log count the inserted lines too.
        const size_t lineEnd = text.find('\n');
        text.insert(lineEnd == std::string::npos ? text.size() : lineEnd + 1, defines);
    }
    const char* textPointer = text.c_str();
    // With no lengths given, GL reads up to the terminator. It copies the text, so the string need
    // only outlive this call.
    glShaderSource(shader, 1, &textPointer, nullptr);
    glCompileShader(shader);

    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        const std::string log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        std::fprintf(stderr, "Compile failure in %s shader:\n%s\n", shaderKind(type), log.c_str());
        // A game drawn without its shader shows a black or broken window: as
        // fatal as a missing file.
        std::fprintf(stderr, "Shader file \"%s\" does not compile\n", path.c_str());
        std::fflush(stderr);
        std::exit(310);
    }
    return shader;
}

GLuint GHandler::loadProgram(const std::string& vertexPath, const std::string& fragmentPath,
                             const std::string& defines)
{
    // GL holds an error until it is read, so checking first keeps older errors from being put down
    // to the load.
    checkGLError("Before shader load");
    const GLuint program = glCreateProgram();
    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexPath, defines);
    const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentPath, defines);
    std::cout << "GVERT=" << vertexShader << std::endl;
    std::cout << "FRAG=" << fragmentShader << std::endl;
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);

    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        std::cout << infoLog(program, glGetProgramiv, glGetProgramInfoLog) << std::endl;
        std::cerr << "Shader files \"" << vertexPath << "\" and \"" << fragmentPath << "\" do not link" << std::endl;
        std::exit(310);
    }
    // A linked program keeps its own executable, so it no longer needs the shaders attached.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    checkGLError("During shader load");
    return program;
}

// The program must already be linked, and the locations hold for that program alone. A name it
// does not actively use gives -1: glUniform calls ignore that quietly, but enabling a vertex array
// at -1 is a GL error.
void GHandler::lookUpLocations(GLuint program, AttribLocations& a, UniformLocations& u)
{
    u.projMatrix = glGetUniformLocation(program, "projMatrix");
    u.viewMatrix = glGetUniformLocation(program, "viewMatrix");
    u.textureMap = glGetUniformLocation(program, "textureMap");
    u.transMatrix = glGetUniformLocation(program, "transMatrix");
    u.rotMatrix = glGetUniformLocation(program, "rotMatrix");
    u.mulCol = glGetUniformLocation(program, "mulCol");
    u.time = glGetUniformLocation(program, "time");
    u.pickMode = glGetUniformLocation(program, "pickMode");
    a.vert = glGetAttribLocation(program, "vert");
    a.vNorm = glGetAttribLocation(program, "vNorm");
    a.texCoord = glGetAttribLocation(program, "TexCoord");
    a.col = glGetAttribLocation(program, "col");
    a.fragColor = glGetAttribLocation(program, "FragColor");
}
