/*
 * Builds screen widgets as child objects under a caller's parent and sets up their components.
 * Larger helpers rest on smaller ones: a dialog is a panel plus a box and a label, and both switch
 * groups make their buttons through AddButton. The switch groups also add a component to the panel
 * and fill its references to the faces, captions or status line created here. No state is kept
 * here between calls.
 */
#include "content/ui_kit.h"

#include "audio/sound_manager.h"
#include "platform/render/graphics_settings.h"
#include "presentation/graphics_choice.h"

namespace zv {

TextLabel* AddLabel(SceneObject* parent, std::string name, const UiRect& rect, std::string text, float fontSize) {
  auto* l = parent->CreateChild(std::move(name))->AddComponent<TextLabel>();
  l->rect = rect;
  l->text = std::move(text);
  l->fontSize = fontSize;
  return l;
}

Button* AddButton(SceneObject* parent, std::string name, const UiRect& rect, std::string caption) {
  SceneObject* o = parent->CreateChild(std::move(name));
  auto* b = o->AddComponent<Button>();
  b->rect = rect;
  // AddGraphicsSwitch later finds this child by the name "Text", so the name must stay in step
  // there.
  if (!caption.empty()) AddLabel(o, "Text", UiRect::Fill(), std::move(caption), kButtonText);
  return b;
}

UiRect Corner(float ax, float ay, float dx, float dy, float w, float h) {
  // On the far side the offsets turn negative: with ax = 1, dx = 20 and w = 100, x runs from -120
  // to -20, leaving 20 pixels to the right edge.
  const float x0 = ax == 0 ? dx : -dx - w;
  const float y0 = ay == 0 ? dy : -dy - h;
  return UiRect{{ax, ay}, {ax, ay}, {x0, y0}, {x0 + w, y0 + h}};
}

UiRect FromMiddle(float dx, float ay, float w, float h) {
  UiRect r = UiRect::At(0.5f, ay, w, h);
  // Both offsets shift by the same amount, so the width stays w; a negative dx moves the box left.
  r.offsetMin.x += dx;
  r.offsetMax.x += dx;
  return r;
}

SceneObject* AddPanel(SceneObject* parent, std::string name, bool active, bool dim) {
  SceneObject* p = parent->CreateChild(std::move(name));
  p->AddComponent<UiPanel>();
  if (dim) {
    auto* bg = p->AddComponent<Image>();
    bg->rect = UiRect::Fill();
    bg->color = kPanelDim;
  }
  p->SetActive(active);
  return p;
}

SceneObject* AddDialog(SceneObject* parent, std::string name, Vec2 boxSize, float boxY, std::string title, float titleY,
                       float titleFont) {
  // The dialog starts inactive, so the caller has to activate the returned panel to show it.
  SceneObject* panel = AddPanel(parent, std::move(name), false);
  AddBox(panel, "Box", UiRect::At(0.5f, boxY, boxSize.x, boxSize.y));
  // The title is a sibling of the box, so changing boxY alone does not move it.
  AddLabel(panel, "Title", UiRect::At(0.5f, titleY, boxSize.x - 60, titleFont + 18), std::move(title), titleFont)->color =
      kTitleYellow;
  return panel;
}

void AddSoundSwitches(SceneObject* panel, float y, float width, std::function<void()> sound, std::function<void()> music) {
  auto* switches = panel->AddComponent<SoundButton>();
  auto faces = [&](const char* name, float dx, std::function<void()> onClick, const char* what, Ref<SceneObject>& on,
                   Ref<SceneObject>& off) {
    // No caption here, because the two labels below serve as the button's faces.
    Button* b = AddButton(panel, name, FromMiddle(dx, y, width, 86), "");
    b->AddListener(std::move(onClick));
    on = AddLabel(&b->gameObject(), "On", UiRect::Fill(), std::string(what) + ": ON", kButtonText)->owner();
    off = AddLabel(&b->gameObject(), "Off", UiRect::Fill(), std::string(what) + ": OFF", kButtonText)->owner();
  };
  // Half a width plus 15 leaves 30 pixels between the buttons at any width: 300 gives middles at
  // -165 and 165.
  const float dx = width / 2 + 15;
  faces("Sound Button", -dx, std::move(sound), "SOUND", switches->sound_on, switches->sound_off);
  faces("Music Button", dx, std::move(music), "MUSIC", switches->music_on, switches->music_off);
}

void AddGraphicsSwitch(SceneObject* panel, const GraphicsSwitchLayout& at, std::function<void()> click) {
  AddLabel(panel, "Graphics Title", UiRect::At(0.5f, at.titleY, 600, at.titleFont + 18), "GRAPHICS", at.titleFont);
  auto* choice = panel->AddComponent<GraphicsChoice>();
  // The index i picks the name, the place and the GraphicsSettings choice together, so this order
  // must match the enum's values.
  const char* names[] = {"Auto Graphics Button", "Low Graphics Button", "High Graphics Button"};
  for (int i = 0; i < 3; ++i) {
    Button* b = AddButton(panel, names[i], FromMiddle(static_cast<float>(i - 1) * at.gap, at.y, at.button.x, at.button.y),
                          GraphicsSettings::Name(static_cast<GraphicsSettings::Choice>(i)));
    // Captured by value, since the listener outlives this call; an empty click is skipped.
    b->AddListener([click, i] {
      if (click) click();
      GraphicsSettings::Set(i);
    });
    choice->captions.emplace_back(b->gameObject().FindChild("Text")->GetComponent<TextLabel>());
  }
  TextLabel* status = AddLabel(panel, "Graphics Status", UiRect::At(0.5f, at.statusY, 700, 34), "", 22);
  status->color = Color{0.75f, 0.8f, 0.9f, 1.0f};
  choice->status = status;
}

Image* AddBox(SceneObject* parent, std::string name, const UiRect& rect, Color color) {
  auto* img = parent->CreateChild(std::move(name))->AddComponent<Image>();
  img->rect = rect;
  img->sprite = "panel";
  img->color = color;
  return img;
}

Image* AddBar(SceneObject* parent, std::string name, const UiRect& rect, Color color, float fill) {
  SceneObject* bar = parent->CreateChild(std::move(name));
  auto* track = bar->AddComponent<Image>();
  track->rect = rect;
  track->color = Color{0.05f, 0.06f, 0.1f, 0.85f};
  track->raycastTarget = false;
  auto* f = bar->CreateChild("Fill")->AddComponent<Image>();
  f->rect = UiRect::Fill();
  f->color = color;
  f->fillAmount = fill;
  f->raycastTarget = false;
  // Returns the fill, not the track, so the caller can change fillAmount later.
  return f;
}

}  // namespace zv
