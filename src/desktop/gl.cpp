/*
 * Builds GLSL programs and uploads uniform values. Program::Build passes both stage bodies through
 * Compile, which puts the context's header in front, then links them and swaps the result into id_
 * only once linking has succeeded. The calls need a current GL context, and SetUniform writes to
 * whichever program is in use, so Use() has to come first.
 */
#ifdef ZV_HAVE_DESKTOP
#include "desktop/gl.h"

#include <cstdio>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/log/log.h"

namespace zv::desktop {

namespace {

// Returns a shader the caller must delete, or 0 with the driver's text in log.
GLuint Compile(GLenum type, std::string_view body, std::string& log) {
  const std::string src = std::string(ShaderHeader()) + std::string(body);
  const GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // GL counts the terminating NUL in the length and reports 0 when there is no log; one zeroed
    // char then still reads as an empty string.
    std::vector<char> buf(static_cast<std::size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, len, nullptr, buf.data());
    log = buf.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

std::string_view ShaderHeader() {
#ifndef __EMSCRIPTEN__
  if (epoxy_is_desktop_gl()) return "#version 330 core\n";
#endif
  return "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";
}

Program::~Program() {
  if (id_) glDeleteProgram(id_);
}

bool Program::Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
                    std::string& error) {
  std::string log;
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody, log);
  if (!vs) {
    error = std::string(name) + " vertex shader: " + log;
    return false;
  }
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody, log);
  if (!fs) {
    glDeleteShader(vs);
    error = std::string(name) + " fragment shader: " + log;
    return false;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> buf(static_cast<std::size_t>(len > 1 ? len : 1));
    glGetProgramInfoLog(p, len, nullptr, buf.data());
    error = std::string(name) + " program: " + buf.data();
    glDeleteProgram(p);
    return false;
  }
  // A failed rebuild returns before this point, so the previous program stays usable. After a
  // successful one, uniform locations must be looked up again.
  if (id_) glDeleteProgram(id_);
  id_ = p;
  return true;
}

void SetUniform(GLint loc, const glm::mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m)); }
void SetUniform(GLint loc, const glm::mat3& m) { glUniformMatrix3fv(loc, 1, GL_FALSE, glm::value_ptr(m)); }
void SetUniform(GLint loc, const glm::vec4& v) { glUniform4fv(loc, 1, glm::value_ptr(v)); }
void SetUniform(GLint loc, const glm::vec3& v) { glUniform3fv(loc, 1, glm::value_ptr(v)); }
void SetUniform(GLint loc, const glm::vec2& v) { glUniform2fv(loc, 1, glm::value_ptr(v)); }
void SetUniform(GLint loc, float f) { glUniform1f(loc, f); }
void SetUniform(GLint loc, int i) { glUniform1i(loc, i); }

void CheckGlErrors(std::string_view where) {
  // Each glGetError call takes one error off; the bound keeps a context that reports errors
  // without end from hanging the frame.
  for (int i = 0; i < 8; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
    log::Error("GL error ", code, " at ", where);
  }
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
