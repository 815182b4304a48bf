#include "platform/ui/event_system.h"

#include <vector>

#include "platform/input/input.h"

namespace zv {

namespace {

bool Receives(const Component* c) { return c && c->isActiveAndEnabled() && !c->owner()->destroyPending(); }

Component* ReceiverOn(SceneObject* o) {
  for (; o; o = o->parent())
    for (const auto& c : o->components())
      if (dynamic_cast<PointerTarget*>(c.get()) && Receives(c.get())) return c.get();
  return nullptr;
}

PointerTarget* AsTarget(Component* c) { return dynamic_cast<PointerTarget*>(c); }

}  // namespace

UiEventSystem::UiEventSystem(Engine& engine) : engine_(engine), self_(std::make_shared<UiEventSystem*>(this)) {}

UiEventSystem::~UiEventSystem() = default;  // self_ goes: an installed step turns into a no-op

void UiEventSystem::Install() {
  std::weak_ptr<UiEventSystem*> weak = self_;
  engine_.inputStep = [weak] {
    if (auto self = weak.lock()) (*self)->Step();
  };
}

std::optional<PaintItem> UiEventSystem::WidgetAt(Vec2 p) const {
  const auto items = UiLayout::Collect(engine_, Input::State().screenSize);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->widget->raycastTarget && it->rect.Contains(p)) return *it;
  return std::nullopt;
}

Component* UiEventSystem::ReceiverAt(Vec2 p) const {
  const auto hit = WidgetAt(p);
  return hit ? ReceiverOn(hit->object) : nullptr;
}

Component* UiEventSystem::PressedBy(int id) const {
  auto it = presses_.find(id);
  return it == presses_.end() ? nullptr : it->second.get();
}

void UiEventSystem::Press(int id, Vec2 pos) {
  if (presses_.count(id)) Release(id, pos, false);  // a missed release: end the old press first
  Component* target = ReceiverAt(pos);
  presses_[id] = Ref<Component>(target);
  if (target) AsTarget(target)->OnPointerDown(PointerEvent{id, pos});
}

void UiEventSystem::Release(int id, Vec2 pos, bool mayClick) {
  auto it = presses_.find(id);
  if (it == presses_.end()) return;
  const Ref<Component> target = it->second;
  presses_.erase(it);
  if (!Receives(target.get())) return;
  AsTarget(target.get())->OnPointerUp(PointerEvent{id, pos});
  // The up handler may have changed the scene: look again.
  if (mayClick && Receives(target.get()) && ReceiverAt(pos) == target.get())
    AsTarget(target.get())->OnPointerClick(PointerEvent{id, pos});
}

void UiEventSystem::Step() {
  // Take this frame's events out of the queue first: handlers may script more input, which the next
  // step then sees.
  std::vector<InputEvent> queue;
  queue.swap(Input::State().events);
  for (const InputEvent& e : queue) {
    switch (e.type) {
      case PointerEventType::Press: Press(e.pointerId, e.position); break;
      case PointerEventType::Release: Release(e.pointerId, e.position, true); break;
      case PointerEventType::Cancel: Release(e.pointerId, e.position, false); break;
      case PointerEventType::Move: break;  // held targets read where their pointer is
    }
  }
  // Pointers that vanished without a release (a finger gone from the touch list, the mouse button
  // found up).
  std::vector<int> lost;
  for (const auto& [id, target] : presses_)
    if (!Input::PointerPosition(id)) lost.push_back(id);
  for (int id : lost) Release(id, Vec2(0), false);
}

UiEventSystem::ClickResult UiEventSystem::ClickPath(Engine& engine, std::string_view path) {
  const std::string p(path);
  SceneObject* o = engine.FindPath(path);
  if (!o || o->destroyPending()) return {false, "not found: " + p};
  if (!o->activeInHierarchy()) return {false, "inactive: " + p};
  Button* b = o->GetComponent<Button>();
  if (!b) return {false, "no button: " + p};
  if (!b->enabled()) return {false, "button disabled: " + p};
  if (!b->interactable) return {false, "not interactable: " + p};
  b->Click();  // may destroy the button or load a scene: touch nothing after it
  return {true, "clicked"};
}

}  // namespace zv
