// Draws the 3D world: every active MeshRenderer of the loaded scenes as seen from the view camera, lit
// by one sun and a sky/ground ambient, fading into a sky-coloured haze with distance. Meshes are built
// once per component and kept on the GPU until the component's geometry changes or it has not drawn for
// a couple of seconds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "desktop/gl.h"
#include "desktop/model/map_projection.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/render/mesh.h"
#include "platform/ui/widgets.h"

namespace zv::desktop {

// The camera the player sees through: the enabled Camera of highest priority on an active object (the
// first one found among equals), or null.
Camera* FindViewCamera(Engine& engine);

struct SkyLook {
  glm::vec3 zenith{0.30f, 0.52f, 0.86f};
  glm::vec3 horizon{0.74f, 0.84f, 0.94f};
  glm::vec3 below{0.47f, 0.52f, 0.50f};  // what the sky shows under the horizon where there is no ground
  glm::vec3 toSun = glm::normalize(glm::vec3(-0.45f, 0.75f, 0.35f));
  glm::vec3 sunColor{1.0f, 0.96f, 0.88f};
  float cloudCover = 0.55f;    // 0: overcast .. 1: clear
  glm::vec2 cloudShift{0.0f};  // where the clouds' pattern starts (each track its own sky)
};

// How much the picture may cost. Low: what a software renderer draws inside the frame budget
// (colour per vertex, no textures, no multisampling); high: a GPU's (surface patterns, multisampling).
enum class GraphicsTier { Low, High };
const char* TierName(GraphicsTier t);

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool Init(std::string& error);

  // Clears the framebuffer (window pixels) and draws the world from the view camera. Without one the
  // picture is the plain sky colour; returns whether a camera was found.
  bool DrawWorld(Engine& engine, glm::ivec2 framebuffer);
  // Draws the world at this fraction of the window's pixels and stretches it over the window (1: at
  // full size). Software renderers pay by the pixel; the UI stays sharp either way.
  void SetRenderScale(float scale) { renderScale_ = scale < 0.25f ? 0.25f : (scale > 1.0f ? 1.0f : scale); }
  float renderScale() const { return renderScale_; }
  void SetTier(GraphicsTier t) { tier_ = t; }
  GraphicsTier tier() const { return tier_; }
  // Whether the window has a depth buffer (the map is drawn offscreen either way).
  void SetWindowDepth(bool has) { windowDepth_ = has; }

  // A map seen from straight above, centred on `centre`, `radius` metres to the nearer edges, into a
  // rectangle of the window (pixels, y down): the ground in its colours, the roads layered over it.
  // The objects under `leaveOut` (the cars, which the map marks with icons) are not drawn; where no
  // ground is the map shows `background` (alpha 0: the window's picture shows through). The map is
  // kept as a picture a little larger than the rectangle and drawn again only when the centre has
  // moved out of its slack or something on it has changed.
  void DrawTopDown(Engine& engine, Vec3 centre, float radius, const ScreenRect& rect, glm::ivec2 framebuffer,
                   const std::vector<const SceneObject*>& leaveOut = {}, glm::vec4 background = glm::vec4(0.0f));
  long mapDraws() const { return mapDraws_; }  // times the map's picture was drawn, since the start

  // Ends a frame; frees the meshes of components not drawn for the last kKeepFrames frames.
  void EndFrame();

  std::function<void(int)> passMark;  // debug timing: called after the clear (0), sky (1), meshes (2)

  const SkyLook& sky() const { return sky_; }
  std::size_t cachedMeshes() const { return cache_.size(); }
  long meshBuilds() const { return builds_; }
  long drawCalls() const { return drawCalls_; }  // since the start
  long indicesDrawn() const { return indicesDrawn_; }

 private:
  // A run of a long mesh's triangles with its bounding sphere (mesh frame).
  struct Chunk {
    GLsizei first, count;  // indices
    GLsizei coarseFirst = 0, coarseCount = 0;  // its stand-in when far away (count 0: none)
    glm::vec3 centre;
    float radius;
  };
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    std::vector<Chunk> chunks;  // empty: drawn whole
    glm::vec3 centre{0.0f};  // bounding sphere, mesh frame
    float radius = 0;
    std::uint64_t hash = 0;
    long lastUsed = 0;  // frame
  };
  struct Draw {
    const MeshRenderer* mesh;
    GpuMesh* gpu;
    glm::mat4 model;
    float distance;
    std::uint32_t firstRange, rangeCount;  // the parts in view, in ranges_
  };
  struct Range {
    GLsizei first, count;  // indices
  };
  struct Pass {
    glm::mat4 viewProj;
    glm::vec3 eye;
    float fogDensity;  // 0: none
    float lit;         // 1: full lighting; lower flattens the shading (maps)
    bool skipPlanes;
    const std::vector<const SceneObject*>* leaveOut = nullptr;  // objects not drawn, with what is under them
    bool patterns = true;  // surfaces with their patterns (the map and the low tier leave them out)
    float coarseBeyond = 0.0f;  // metres from the eye past which pieces with a coarse stand-in draw it
  };


  GpuMesh* MeshFor(const MeshRenderer& m);
  void Free(GpuMesh& g);
  // One pass over the meshes: those in view (with the parts of long ones in view) into draws_, in
  // drawing order, then drawn.
  void DrawMeshes(Engine& engine, const Pass& pass);
  void CollectDraws(Engine& engine, const Pass& pass);
  // The parts of `g` in view into ranges_, merged where they follow each other; false: none is.
  bool AddRanges(const GpuMesh& g, const glm::mat4& model, const std::array<glm::vec4, 6>& planes, const Pass& pass);
  struct BoundProgram {
    const Program* program;
    GLint model, normal, color, uvMap, alpha;
  };
  BoundProgram PrepareProgram(const Program& p, const Pass& pass);
  void IssueDraws(const Pass& pass, const BoundProgram& plain, const BoundProgram& detail);
  bool DrawWorldInto(Engine& engine, glm::ivec2 size);
  // An offscreen picture with a depth buffer, (re)made at the size asked for.
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    glm::ivec2 size{0, 0};
    void Bind(glm::ivec2 size, GLint filter);
    void Free();
  };
  // Lays `texture` over the window's pixels x, y (from the bottom left), w, h; blended when its colours
  // carry alpha (premultiplied).
  void DrawPicture(GLuint texture, glm::ivec2 fb, int x, int y, int w, int h, bool blend,
                   glm::vec4 uv = glm::vec4(0, 0, 1, 1));
  // A hash of what the map would show through `viewProj`: each mesh, its shape, pose and colour.
  std::uint64_t MapSignature(Engine& engine, const glm::mat4& viewProj, const std::vector<const SceneObject*>& leaveOut);

  struct PatternTexture {
    GLuint texture = 0;
    float metres = 1.0f;
    bool alongRibbon = false;
  };
  std::array<PatternTexture, 6> patterns_{};  // by MeshRenderer::Pattern; [0] (none) stays empty

  SkyLook sky_;
  Program world_, detail_, skyProgram_, sunProgram_, pictureProgram_;
  GLuint emptyVao_ = 0, skyVao_ = 0, skyVbo_ = 0, skyIbo_ = 0;
  GLsizei skyCount_ = 0;
  std::unordered_map<const MeshRenderer*, GpuMesh> cache_;
  std::vector<Draw> draws_;
  std::vector<Range> ranges_;
  static constexpr std::size_t kChunkIndices = 3 * 96;  // triangles a run of a long mesh holds
  static constexpr long kKeepFrames = 120;
  long frame_ = 0;
  long builds_ = 0, drawCalls_ = 0, indicesDrawn_ = 0;
  float renderScale_ = 1.0f;
  GraphicsTier tier_ = GraphicsTier::High;
  bool windowDepth_ = true;
  Target world3d_;
  struct MapCache {
    Target target;
    bool valid = false;
    MapPicture picture;
    glm::vec4 background{0.0f};
    glm::mat4 viewProj{1.0f};
    std::uint64_t signature = 0;
  } mapCache_;
  long mapDraws_ = 0;
};

}  // namespace zv::desktop
