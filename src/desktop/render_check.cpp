/*
 * Fills a scene with hand-placed test content, so that a single still view exercises the painter's
 * meshes, transparency, text and widgets. The scene builder adds the 3D world first, because the
 * map component needs the car that step returns, then the camera, the map and a canvas with a
 * panel and HUD pieces. Two small helpers create the objects and hand back the new component, on
 * which callers set whatever differs from the defaults. Nothing here keeps state between calls;
 * all of it lives in the scene passed in.
 */
#include "desktop/render_check.h"

#include <cmath>
#include <string>

#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/render/mesh.h"
#include "platform/ui/widgets.h"
#include "race/minimap.h"

namespace zv::desktop {

namespace {

// Returns the renderer rather than the object, so callers can go on to set ribbon fields or reach
// the object through owner().
MeshRenderer* Shape(Scene& s, const std::string& name, MeshRenderer::Shape shape, Vec3 pos, Vec3 size, Color c) {
  SceneObject* o = s.CreateObject(name);
  o->localPosition = pos;
  auto* m = o->AddComponent<MeshRenderer>();
  m->shape = shape;
  m->size = size;
  m->color = c;
  return m;
}

TextLabel* Label(SceneObject* parent, const std::string& name, UiRect r, const std::string& text, float size) {
  auto* l = parent->CreateChild(name)->AddComponent<TextLabel>();
  l->rect = r;
  l->text = text;
  l->fontSize = size;
  return l;
}

// The ground, an oval road with its centre line, two cars, trees, a stand, glass and a far tower; the
// first car is returned (the map follows it).
SceneObject* AddWorld(Scene& s) {
  using S = MeshRenderer::Shape;
  Shape(s, "Ground", S::Plane, {0, 0, 0}, {600, 1, 600}, Color{0.34f, 0.56f, 0.26f, 1});
  // An oval track with a kerb line, layered over the ground.
  std::vector<Vec3> loop;
  // The last point is i = 47, one step short of the first, since closed joins the ends. The oval
  // reaches 70 along x (i = 12) and 40 along z (i = 0).
  for (int i = 0; i < 48; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 48.0f;
    loop.push_back({70.0f * std::sin(a), 0.0f, 40.0f * std::cos(a)});
  }
  auto* road = Shape(s, "Road", S::Ribbon, {0, 0, 0}, {1, 1, 1}, Color{0.22f, 0.23f, 0.25f, 1});
  road->path = loop;
  road->width = 12;
  road->closed = true;
  // Ground, road and centre line all lie at y = 0, so height cannot order them; the rising layer
  // numbers do.
  road->layer = 1;
  auto* line = Shape(s, "Centre Line", S::Ribbon, {0, 0, 0}, {1, 1, 1}, Color{0.95f, 0.95f, 0.9f, 1});
  line->path = loop;
  line->width = 0.5f;
  line->closed = true;
  line->layer = 2;

  // The centre at 0.7 less half the height of 1.2 leaves the box 0.1 above the ground.
  SceneObject* car = Shape(s, "Car", S::Box, {-14, 0.7f, -40}, {2.0f, 1.2f, 4.2f}, Color{0.85f, 0.12f, 0.1f, 1})->owner();
  car->localRotation = EulerDeg(0, 80);
  Shape(s, "Car 2", S::Box, {-4, 0.7f, -38.5f}, {2.0f, 1.2f, 4.2f}, Color{0.1f, 0.35f, 0.9f, 1})
      ->owner()->localRotation = EulerDeg(0, 95);
  for (int i = 0; i < 6; ++i) {
    // x runs from -50 to 50 in steps of 20. Each trunk ends at y = 3 and its crown starts at 2.25,
    // so the two overlap without a gap.
    const float x = -50.0f + 20.0f * static_cast<float>(i);
    Shape(s, "Trunk " + std::to_string(i), S::Cylinder, {x, 1.5f, 5}, {0.8f, 3, 0.8f}, Color{0.45f, 0.3f, 0.15f, 1});
    Shape(s, "Crown " + std::to_string(i), S::Sphere, {x, 4.5f, 5}, {4.5f, 4.5f, 4.5f}, Color{0.2f, 0.5f, 0.2f, 1});
  }
  Shape(s, "Stand", S::Box, {0, 4, 62}, {60, 8, 8}, Color{0.8f, 0.78f, 0.72f, 1});
  // Stands between the camera at z = -62 and the cars near z = -40, so both are seen through its
  // 0.4 alpha.
  Shape(s, "Glass", S::Box, {-8, 2.5f, -48}, {8, 5, 0.5f}, Color{0.6f, 0.8f, 1.0f, 0.4f});
  Shape(s, "Far Tower", S::Cylinder, {-150, 30, 300}, {20, 60, 20}, Color{0.7f, 0.7f, 0.75f, 1});
  return car;
}

// A panel with a title, wrapped text, a button and a locked one.
void AddPanel(SceneObject* canvas) {
  SceneObject* panel = canvas->CreateChild("Panel");
  auto* pi = panel->AddComponent<Image>();
  pi->sprite = "panel";
  pi->color = Color{0.08f, 0.1f, 0.16f, 0.85f};
  // Both anchors are the same corner, so the offsets alone fix the size: 420 by 400, 20 in from
  // the right edge.
  pi->rect = UiRect{{1, 0}, {1, 0}, {-440, 20}, {-20, 420}};
  Label(panel, "Title", UiRect{{0, 0}, {1, 0}, {0, 10}, {0, 80}}, "RENDER CHECK", 44);
  // The anchors span the panel's width, leaving 420 - 2 * 24 = 372 for the text, which has to
  // wrap. The accented letters and the euro sign are multi-byte UTF-8.
  Label(panel, "Body", UiRect{{0, 0}, {1, 0}, {24, 80}, {-24, 200}},
        "Every shape of the painter, with fog, layers and see-through glass. Wrapped text, äöü é ß €.", 22)
      ->align = TextLabel::Align::Left;
  auto* b1 = panel->CreateChild("Play")->AddComponent<Button>();
  b1->rect = UiRect{{0.5f, 0}, {0.5f, 0}, {-170, 220}, {170, 300}};
  Label(&b1->gameObject(), "Text", UiRect::Fill(), "PLAY", 32);
  auto* b2o = panel->CreateChild("Locked");
  auto* b2i = b2o->AddComponent<Image>();
  b2i->sprite = "button";
  b2i->color = Color{1.0f, 0.55f, 0.08f, 1};
  b2i->rect = UiRect{{0.5f, 0}, {0.5f, 0}, {-170, 316}, {170, 396}};
  b2o->AddComponent<Button>()->interactable = false;
  // Image and Button each hold their own rect; keep them equal or the picture and the button part
  // ways.
  b2o->GetComponent<Button>()->rect = b2i->rect;
  Label(b2o, "Text", UiRect::Fill(), "LOCKED", 32);
}

// The race screen's pieces: labels, the map's frame, the boost gauge and button, a round image, a slider.
void AddHud(SceneObject* canvas) {
  Label(canvas, "Left", UiRect{{0, 0}, {0, 0}, {24, 18}, {444, 74}}, "POSITION: 1 / 6", 36)->align =
      TextLabel::Align::Left;
  Label(canvas, "Timer", UiRect::At(0.5f, 0.07f, 320, 64), "01:23", 46);
  auto* yellow = Label(canvas, "Extra", UiRect::At(0.5f, 0.15f, 260, 52), "+5 SEC", 36);
  yellow->color = Color{1.0f, 0.85f, 0.1f, 1};

  SceneObject* map = canvas->CreateChild("MiniMap");
  auto* mi = map->AddComponent<Image>();
  mi->sprite = "minimap";
  // This frame has no link to the MiniMap component, which Build puts on a separate object.
  mi->rect = UiRect{{0, 0}, {0, 0}, {24, 86}, {264, 326}};

  SceneObject* bar = canvas->CreateChild("Nos Bar");
  auto* bg = bar->AddComponent<Image>();
  bg->rect = UiRect{{1, 1}, {1, 1}, {-250, -232}, {-30, -206}};
  bg->color = Color{0.1f, 0.1f, 0.1f, 0.8f};
  auto* fill = bar->CreateChild("Fill")->AddComponent<Image>();
  fill->color = Color{1.0f, 0.45f, 0.05f, 1};
  // A partial amount tests the cut-off fill, which a full or empty gauge would not show.
  fill->fillAmount = 0.6f;

  auto* nos = canvas->CreateChild("Boost")->AddComponent<Button>();
  nos->rect = UiRect{{1, 1}, {1, 1}, {-200, -190}, {-40, -30}};
  Label(&nos->gameObject(), "Text", UiRect::Fill(), "NOS", 32);

  auto* round = canvas->CreateChild("Round")->AddComponent<Image>();
  round->sprite = "round";
  round->color = Color{0.9f, 0.2f, 0.5f, 0.9f};
  round->rect = UiRect{{0, 1}, {0, 1}, {24, -124}, {124, -24}};

  auto* slider = canvas->CreateChild("Slider")->AddComponent<Slider>();
  slider->rect = UiRect{{0, 1}, {0, 1}, {150, -90}, {450, -50}};
  slider->value = 0.35f;
  Label(canvas, "Right", UiRect{{0, 1}, {0, 1}, {150, -140}, {450, -96}}, "VOLUME", 24)->align =
      TextLabel::Align::Right;
}

void Build(Scene& s) {
  SceneObject* car = AddWorld(s);

  SceneObject* cam = s.CreateObject("Camera");
  cam->localPosition = {-6, 7, -62};
  // The position must be set before this, as the direction is worked out from it.
  cam->LookAt({-2, 0, -20});
  cam->AddComponent<Camera>()->fieldOfView = 60;

  SceneObject* mapOwner = s.CreateObject("Map");
  auto* mm = mapOwner->AddComponent<MiniMap>();
  mm->SetTarget(car);
  // Just holds the whole road around the car at (-14, -40): its outer edge at x = 70 + 6 is 90
  // away.
  mm->radius = 90;

  SceneObject* canvas = s.CreateObject("Canvas");
  AddPanel(canvas);
  AddHud(canvas);
}

}  // namespace

void RegisterRenderCheckScene(Engine& engine) { engine.RegisterScene(kRenderCheckScene, Build); }

}  // namespace zv::desktop
