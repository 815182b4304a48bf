// Small authoring helpers for the game's screens: labels, buttons, panels and corner-anchored boxes,
// in the one look every screen shares (dim full-screen panels, rounded boxes, yellow titles).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/widgets.h"

namespace zv {

inline constexpr Color kPanelDim{0.0f, 0.0f, 0.0f, 0.65f};
inline constexpr Color kTitleYellow{1.0f, 0.85f, 0.1f, 1.0f};
inline constexpr Color kBoxColor{0.09f, 0.12f, 0.2f, 0.92f};
inline constexpr float kButtonText = 32;

// A label child of `parent` (`fontSize` in reference pixels).
TextLabel* AddLabel(SceneObject* parent, std::string name, const UiRect& rect, std::string text, float fontSize);
// A button child with a child "Text" carrying its caption (none when `caption` is empty).
Button* AddButton(SceneObject* parent, std::string name, const UiRect& rect, std::string caption);
// A box anchored to one corner of its parent: (ax, ay) is the corner (0 or 1 each), (dx, dy) the offset
// of the box's near corner from it, inwards, in reference pixels.
UiRect Corner(float ax, float ay, float dx, float dy, float w, float h);
// A box of size (w, h) centred `dx` reference pixels right of the parent's middle, at height `ay` (a
// fraction): rows that keep their spacing on every window shape from 4:3 to 21:9.
UiRect FromMiddle(float dx, float ay, float w, float h);
// A page or overlay: a child that fills its parent, marked as a panel, dimming what is behind it when
// `dim` (the dim background also keeps presses from reaching what lies below).
SceneObject* AddPanel(SceneObject* parent, std::string name, bool active, bool dim = true);
// A dialog: a dim panel (AddPanel) holding a centred box of `boxSize` at height `boxY` and a yellow
// title centred at height `titleY` (fractions of the screen).
SceneObject* AddDialog(SceneObject* parent, std::string name, Vec2 boxSize, float boxY, std::string title, float titleY,
                       float titleFont = 52);
// The sound and music switches: two buttons "Sound Button" and "Music Button" at height `y`, `gap`
// reference pixels apart, each with "On" and "Off" faces kept by a SoundButton on `panel`.
void AddSoundSwitches(SceneObject* panel, float y, float width, std::function<void()> sound, std::function<void()> music);
// The graphics quality switch (GraphicsSettings): a title "GRAPHICS", three buttons "Auto Graphics
// Button", "Low Graphics Button" and "High Graphics Button" (the chosen one ticked) and a status line
// that says what the window draws now. `click` (the click cue) runs before the choice is taken.
struct GraphicsSwitchLayout {
  float titleY, y, statusY;  // heights, fractions of the screen
  float gap;                 // reference pixels between the buttons' middles
  Vec2 button;               // a button's size
  float titleFont = 32;
};
void AddGraphicsSwitch(SceneObject* panel, const GraphicsSwitchLayout& at, std::function<void()> click);
// A rounded box (the painter's "panel" look) in `color`.
Image* AddBox(SceneObject* parent, std::string name, const UiRect& rect, Color color = kBoxColor);
// A horizontal bar: a dark track with a child "Fill" image in `color`, returned.
Image* AddBar(SceneObject* parent, std::string name, const UiRect& rect, Color color, float fill = 0.0f);

}  // namespace zv
