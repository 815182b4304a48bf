#include "content/showroom_stage.h"

#include <cmath>
#include <string>

#include "platform/render/mesh.h"
#include "presentation/showroom.h"

namespace zv {

namespace {

constexpr float kTau = 6.2831853f;
constexpr float kStageRadius = 8.5f;
constexpr float kStageTop = 0.1f;

Vec3 OnCircle(float r, float a, float y) { return Vec3(r * std::cos(a), y, r * std::sin(a)); }

MeshRenderer* Triangles(SceneObject& parent, std::string name, Color colour) {
  MeshRenderer* m = AddMesh(parent, std::move(name), MeshRenderer::Shape::Triangles, Vec3(0), Vec3(1), colour);
  return m;
}

void Tri(MeshRenderer& m, Vec3 a, Vec3 b, Vec3 c, Color ca, Color cb, Color cc) {
  m.path.insert(m.path.end(), {a, b, c});
  m.colors.insert(m.colors.end(), {ca, cb, cc});
}

// A flat ring from r0 to r1 at height y, its colour running from `inner` to `outer`.
void Ring(MeshRenderer& m, float y, float r0, float r1, int segments, Color inner, Color outer) {
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vec3 p0 = OnCircle(r0, a0, y), p1 = OnCircle(r0, a1, y), q0 = OnCircle(r1, a0, y), q1 = OnCircle(r1, a1, y);
    Tri(m, p0, q0, q1, inner, outer, outer);
    Tri(m, p0, q1, p1, inner, outer, inner);
  }
}

// An upright band round a circle of radius r from y0 to y1, segment by segment in `colour(i)`.
template <class ColourOf>
void Band(MeshRenderer& m, float r, float y0, float y1, int segments, ColourOf colour) {
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Color c = colour(i);
    const Vec3 b0 = OnCircle(r, a0, y0), b1 = OnCircle(r, a1, y0), t0 = OnCircle(r, a0, y1), t1 = OnCircle(r, a1, y1);
    Tri(m, b0, b1, t1, c, c, c);
    Tri(m, b0, t1, t0, c, c, c);
  }
}

}  // namespace

StageLights* BuildShowroomStage(SceneObject& room, const std::vector<SceneObject*>& cars) {
  // Dusk over the hall: the car, lit, stands out against it.
  auto* sky = room.AddComponent<Atmosphere>();
  sky->zenith = Color::FromRgb(0x0E1326);
  sky->horizon = Color::FromRgb(0x3A3F5C);
  sky->clouds = 0.75f;

  MeshRenderer* floor =
      AddMesh(room, "Floor", MeshRenderer::Shape::Plane, Vec3(0), Vec3(120, 1, 120), Color::FromRgb(0x101218));
  floor->grain = 0.08f;
  floor->cell = 4.0f;
  floor->pattern = MeshRenderer::Pattern::Asphalt;  // a concrete grain where the renderer affords it

  // The turntable: a dark plinth, its top lighter towards the middle, where the car stands in the light.
  MeshRenderer* plinth = AddMesh(room, "Platform", MeshRenderer::Shape::Cylinder, Vec3(0, 0.05f, 0),
                                 Vec3(2 * kStageRadius, kStageTop, 2 * kStageRadius), Color::FromRgb(0x181B22));
  plinth->layer = 1;
  MeshRenderer* top = Triangles(room, "Stage Top", Color::White());
  top->layer = 2;
  const Color pool = Color::FromRgb(0xB8B0A0), mid = Color::FromRgb(0x4A4C55), rim = Color::FromRgb(0x1C1F27);
  Ring(*top, kStageTop + 0.01f, 0.0f, 4.2f, 32, pool, mid);
  Ring(*top, kStageTop + 0.01f, 4.2f, kStageRadius - 0.25f, 32, mid, rim);

  // Lights round the rim of the stage, bright and dim by turns, and a cool glow on the floor about it.
  MeshRenderer* strip = Triangles(room, "Rim Lights", Color::White());
  const Color lit = Color::FromRgb(0xE8F6FF), dim = Color::FromRgb(0x5C7C99);
  Band(*strip, kStageRadius + 0.02f, 0.03f, kStageTop + 0.06f, 48, [&](int i) { return i % 2 ? dim : lit; });
  MeshRenderer* glow = Triangles(room, "Floor Glow", Color{1, 1, 1, 0.55f});
  glow->layer = 1;
  Ring(*glow, 0.02f, kStageRadius, kStageRadius + 3.0f, 48, Color::FromRgb(0x3C9BEA), Color::FromRgb(0x101218));

  // Four lamps on low stands about the stage, aimed at the car: stands, heads and lenses one mesh.
  MeshRenderer* rigs = Triangles(room, "Lamp Rigs", Color::White());
  const Color pole = Color::FromRgb(0x3C404A), head = Color::FromRgb(0x15171C), lens = Color::FromRgb(0xFFF6D8);
  for (int k = 0; k < 4; ++k) {
    const float a = kTau * (0.125f + 0.25f * static_cast<float>(k));
    const Vec3 foot = OnCircle(12.2f, a, 0.0f);
    const Vec3 lamp = OnCircle(12.0f, a, 1.6f);
    // The pole: a thin square post.
    const Vec3 side = Vec3(-std::sin(a), 0, std::cos(a)) * 0.18f, out = Vec3(std::cos(a), 0, std::sin(a)) * 0.18f;
    const Vec3 c[4] = {foot + side + out, foot - side + out, foot - side - out, foot + side - out};
    for (int s = 0; s < 4; ++s) {
      const Vec3 b0 = c[s], b1 = c[(s + 1) % 4], t0 = b0 + Vec3(0, 1.5f, 0), t1 = b1 + Vec3(0, 1.5f, 0);
      Tri(*rigs, b0, b1, t1, pole, pole, pole);
      Tri(*rigs, b0, t1, t0, pole, pole, pole);
    }
    // The head: a dark box facing the car with a bright lens.
    const Vec3 to = glm::normalize(Vec3(0, 0.6f, 0) - lamp);
    const Vec3 right = glm::normalize(glm::cross(to, Vec3(0, 1, 0)));
    const Vec3 up = glm::cross(right, to);
    const float h = 0.55f;
    auto quad = [&](Vec3 o, Vec3 u, Vec3 v, Color col) {
      Tri(*rigs, o - u - v, o + u - v, o + u + v, col, col, col);
      Tri(*rigs, o - u - v, o + u + v, o - u + v, col, col, col);
    };
    quad(lamp - to * 0.4f, right * h, up * h, head);  // back
    quad(lamp + to * 0.01f, right * h, up * h, head);
    quad(lamp + to * 0.05f, right * (h * 0.8f), up * (h * 0.8f), lens);
  }

  auto* lights = room.AddComponent<StageLights>();
  lights->meshes = {top, strip, glow, rigs};
  for (SceneObject* car : cars) lights->cars.emplace_back(car);
  return lights;
}

}  // namespace zv
