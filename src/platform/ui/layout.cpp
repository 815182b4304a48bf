/*
 * Turns anchored widget rectangles into screen pixels and flattens the loaded scenes into one list
 * in paint order. Collect walks each root's tree downwards, handing every object's rectangle to
 * its children, while RectOf and ParentRectOf answer for a single object by climbing its
 * ancestors. Both routes go through Place, so they agree on a widget's rectangle. Nothing is
 * cached: each call computes from the current scene and screen size.
 */
#include "platform/ui/layout.h"

#include <algorithm>

namespace zv {

// A 200 x 100 box centred at anchor (0.5, 0.5) of a 1920 x 1080 parent at scale 1.5 gets x0 = 960
// - 150 = 810 and w = 300.
ScreenRect UiLayout::Anchor(const UiRect& r, const ScreenRect& p, float s) {
  const float x0 = p.x + r.anchorMin.x * p.w + r.offsetMin.x * s;
  const float x1 = p.x + r.anchorMax.x * p.w + r.offsetMax.x * s;
  const float y0 = p.y + r.anchorMin.y * p.h + r.offsetMin.y * s;
  const float y1 = p.y + r.anchorMax.y * p.h + r.offsetMax.y * s;
  return ScreenRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

ScreenRect UiLayout::Place(const Widget& w, const ScreenRect& parent, float scale) {
  ScreenRect r = Anchor(w.rect, parent, scale);
  if (!dynamic_cast<const Button*>(&w)) return r;
  if (r.w < kMinButtonPixels) {
    // Half the missing size goes on each side: a button 20 px wide at x = 100 moves to x = 86 and
    // becomes 48 wide.
    r.x -= 0.5f * (kMinButtonPixels - r.w);
    r.w = kMinButtonPixels;
  }
  if (r.h < kMinButtonPixels) {
    r.y -= 0.5f * (kMinButtonPixels - r.h);
    r.h = kMinButtonPixels;
  }
  return r;
}

// Recurses with RectOf, one widget-bearing ancestor at a time, until none is left and the screen
// is the parent.
ScreenRect UiLayout::ParentRectOf(const SceneObject& o, Vec2 screen) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (FirstWidget(*p)) return RectOf(*p, screen);
  return ScreenRect{0, 0, screen.x, screen.y};
}

ScreenRect UiLayout::RectOf(const SceneObject& o, Vec2 screen) {
  const ScreenRect parent = ParentRectOf(o, screen);
  const Widget* w = FirstWidget(o);
  return w ? Place(*w, parent, Scale(screen)) : parent;
}

ScreenRect UiLayout::RectOf(const Widget& w, Vec2 screen) {
  return Place(w, ParentRectOf(w.gameObject(), screen), Scale(screen));
}

WidgetKind UiLayout::KindOf(const Widget& w) {
  if (dynamic_cast<const Button*>(&w)) return WidgetKind::Button;
  if (dynamic_cast<const TextLabel*>(&w)) return WidgetKind::Text;
  if (dynamic_cast<const Image*>(&w)) return WidgetKind::Image;
  if (dynamic_cast<const Slider*>(&w)) return WidgetKind::Slider;
  return WidgetKind::Other;
}

namespace {

void CollectTree(SceneObject& o, const ScreenRect& parent, float scale, std::vector<PaintItem>& out) {
  // Returning here drops the whole subtree, children included.
  if (!o.activeInHierarchy() || o.destroyPending()) return;
  // The first widget gives the object its rectangle even when disabled: layout is geometry.
  const Widget* first = UiLayout::FirstWidget(o);
  ScreenRect own = first ? UiLayout::Place(*first, parent, scale) : parent;
  for (const auto& c : o.components()) {
    auto* w = dynamic_cast<Widget*>(c.get());
    if (!w || !w->isActiveAndEnabled()) continue;
    out.push_back(PaintItem{&o, w, UiLayout::Place(*w, parent, scale), UiLayout::KindOf(*w)});
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) CollectTree(*o.GetChild(i), own, scale, out);
}

}  // namespace

std::vector<SceneObject*> UiLayout::RootsInPaintOrder(Engine& engine) {
  std::vector<SceneObject*> out;
  std::vector<Scene*> scenes;
  if (Scene* a = engine.activeScene()) scenes.push_back(a);
  scenes.push_back(&engine.persistentScene());
  auto order = [](const SceneObject* o) {
    const UiCanvas* c = o->GetComponent<UiCanvas>();
    return c && c->enabled() ? c->sortingOrder : 0;
  };
  for (Scene* s : scenes) {
    const std::size_t first = out.size();
    for (std::size_t i = 0; i < s->rootCount(); ++i) out.push_back(s->GetRoot(i));
    // Sorts only this scene's roots, so a persistent root with a negative sorting order still
    // paints after the whole active scene.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [&](const SceneObject* a, const SceneObject* b) { return order(a) < order(b); });
  }
  return out;
}

std::vector<PaintItem> UiLayout::Collect(Engine& engine, Vec2 screen) {
  std::vector<PaintItem> out;
  const ScreenRect whole{0, 0, screen.x, screen.y};
  const float scale = Scale(screen);
  for (SceneObject* r : RootsInPaintOrder(engine)) CollectTree(*r, whole, scale, out);
  return out;
}

}  // namespace zv
