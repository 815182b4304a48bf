// OpenGL for the desktop layer: the loader, shader programs and small RAII holders.
//
// Everything here and in the renderers sticks to what OpenGL ES 3.0 also offers (no fixed function, no
// quads, no polygon modes), and every shader body is written once: Program::Build puts the desktop
// header "#version 330 core" (or "#version 300 es" with default precisions on a phone) in front of it.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // the browser: WebGL 2 through Emscripten's ES 3.0 headers
#else
#include <epoxy/gl.h>
#endif

#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace zv::desktop {

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Compiles and links; on failure returns false with the driver's log (and names the shader).
  bool Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, std::string& error);
  void Use() const { glUseProgram(id_); }
  GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
  GLuint id() const { return id_; }

 private:
  GLuint id_ = 0;
};

// The shader header for this context: desktop GLSL 3.30 core or GLSL ES 3.00.
std::string_view ShaderHeader();

void SetUniform(GLint loc, const glm::mat4& m);
void SetUniform(GLint loc, const glm::mat3& m);
void SetUniform(GLint loc, const glm::vec4& v);
void SetUniform(GLint loc, const glm::vec3& v);
void SetUniform(GLint loc, const glm::vec2& v);
void SetUniform(GLint loc, float f);
void SetUniform(GLint loc, int i);

// Logs GL errors raised since the last call (debugging aid; cheap enough to call once a frame).
void CheckGlErrors(std::string_view where);

}  // namespace zv::desktop
