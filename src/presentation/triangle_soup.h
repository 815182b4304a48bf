// Many small pieces gathered into one MeshRenderer of Shape::Triangles, coloured per point: one draw for
// what would otherwise be a mesh each (a car's hull, glass, bumpers and lamps; a burst of sparks).
#pragma once

#include <vector>

#include "platform/render/mesh.h"

namespace zv {

struct TriangleSoup {
  std::vector<Vec3> points;
  std::vector<Color> colours;

  void Tri(Vec3 a, Vec3 b, Vec3 c, Color ca, Color cb, Color cc) {
    points.insert(points.end(), {a, b, c});
    colours.insert(colours.end(), {ca, cb, cc});
  }
  void Tri(Vec3 a, Vec3 b, Vec3 c, Color col) { Tri(a, b, c, col, col, col); }
  // a b c d around the quad's edge.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col) {
    Tri(a, b, c, col);
    Tri(a, c, d, col);
  }
  // An upright box of `size` centred on `centre`, without its underside (nobody sees it).
  void Box(Vec3 centre, Vec3 size, Color col) {
    const Vec3 h = size * 0.5f;
    auto p = [&](float x, float y, float z) { return centre + Vec3(x * h.x, y * h.y, z * h.z); };
    Quad(p(-1, 1, -1), p(1, 1, -1), p(1, 1, 1), p(-1, 1, 1), col);     // top
    Quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), col);     // front
    Quad(p(-1, -1, -1), p(1, -1, -1), p(1, 1, -1), p(-1, 1, -1), col); // back
    Quad(p(1, -1, -1), p(1, -1, 1), p(1, 1, 1), p(1, 1, -1), col);     // right
    Quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), col); // left
  }
  std::size_t triangles() const { return points.size() / 3; }

  // Hands the soup to `m` (a Triangles mesh, white so the points' colours stand as they are).
  void MoveInto(MeshRenderer& m) {
    m.shape = MeshRenderer::Shape::Triangles;
    m.path = std::move(points);
    m.colors = std::move(colours);
    points.clear();
    colours.clear();
  }
};

// A new child of `parent` drawing `soup` (emptied), tinted by `tint`.
inline MeshRenderer* AddSoup(SceneObject& parent, std::string name, TriangleSoup& soup, Vec3 localPos = Vec3(0.0f),
                             Color tint = Color::White()) {
  MeshRenderer* m = AddMesh(parent, std::move(name), MeshRenderer::Shape::Triangles, localPos, Vec3(1.0f), tint);
  soup.MoveInto(*m);
  return m;
}

}  // namespace zv
