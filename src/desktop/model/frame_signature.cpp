/*
 * Folds the state that decides a frame's picture into one 64-bit hash. FrameSignature feeds a
 * single Hasher with the window and mouse, then cameras, meshes and widgets. The hash depends on
 * order, so equal scenes match only if they are walked in the same order. A new property that
 * affects painting must be added here, or a change to it goes unnoticed.
 */
#include "desktop/model/frame_signature.h"

#include <cstring>
#include <string_view>

#include "desktop/model/mesh_builder.h"
#include "desktop/model/view_math.h"
#include "platform/camera/camera.h"
#include "platform/render/mesh.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace zv::desktop {

namespace {

// FNV-1a over the bytes it is given.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the raw bytes of v, so T must have no padding, and a pointer counts by its address. A
  // std::string passed directly would land here and hash its internals, which is why callers wrap
  // strings in string_view.
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Add(std::string_view s) {
    // The length goes first so that "ab" then "c" differs from "a" then "bc".
    Add(s.size());
    Bytes(s.data(), s.size());
  }
  void Add(const Color& c) {
    Add(c.r), Add(c.g), Add(c.b), Add(c.a);
  }
};

}  // namespace

std::uint64_t FrameSignature(Engine& engine, Vec2 screenSize, Vec2 mouse) {
  Hasher h;
  h.Add(screenSize.x), h.Add(screenSize.y), h.Add(mouse.x), h.Add(mouse.y);
  for (Camera* c : engine.FindObjectsOfType<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    const glm::mat4 m = WorldMatrix(c->gameObject());
    // The address tells two cameras with equal settings apart.
    h.Add(c), h.Add(c->priority), h.Add(c->fieldOfView), h.Add(c->nearClip), h.Add(c->farClip);
    h.Bytes(&m, sizeof m);
  }
  for (MeshRenderer* m : engine.FindObjectsOfType<MeshRenderer>()) {
    if (!m->enabled()) continue;
    const glm::mat4 w = WorldMatrix(m->gameObject());
    // GeometryHash stands in for the mesh's shape, so a changed shape counts even on the same
    // renderer.
    h.Add(m), h.Add(GeometryHash(*m)), h.Add(m->color), h.Add(m->layer);
    h.Bytes(&w, sizeof w);
  }
  for (const PaintItem& item : UiLayout::Collect(engine, screenSize)) {
    h.Add(item.widget), h.Add(item.kind);
    h.Add(item.rect.x), h.Add(item.rect.y), h.Add(item.rect.w), h.Add(item.rect.h);
    // The casts below are unchecked and rely on kind matching the widget's real class.
    switch (item.kind) {
      case WidgetKind::Image: {
        const auto& img = static_cast<const Image&>(*item.widget);
        h.Add(img.color), h.Add(img.fillAmount), h.Add(std::string_view(img.sprite));
        break;
      }
      case WidgetKind::Text: {
        const auto& t = static_cast<const TextLabel&>(*item.widget);
        h.Add(std::string_view(t.text)), h.Add(t.color), h.Add(t.fontSize), h.Add(t.align);
        break;
      }
      case WidgetKind::Slider: {
        const auto& s = static_cast<const Slider&>(*item.widget);
        h.Add(s.value), h.Add(s.minValue), h.Add(s.maxValue);
        break;
      }
      case WidgetKind::Button:
        h.Add(static_cast<const Button&>(*item.widget).interactable);
        break;
      case WidgetKind::Other:
        break;
    }
    // A button's look on another object (a label greys out with its button) is covered by that
    // button's own item; the map's content moves with the shapes' poses above.
  }
  return h.h;
}

}  // namespace zv::desktop
