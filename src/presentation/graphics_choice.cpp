/*
 * Rebuilds the button captions and the status line from the current graphics settings on each
 * update, so a changed choice shows without being announced, and assigns a text only when it
 * differs.
 */
#include "presentation/graphics_choice.h"

#include <string>

#include "platform/render/graphics_settings.h"

namespace zv {

void GraphicsChoice::Update() {
  using G = GraphicsSettings;
  const int current = static_cast<int>(G::Current());
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (TextLabel* l = captions[i].get()) {
      const std::string name = G::Name(static_cast<G::Choice>(i));
      std::string text = static_cast<int>(i) == current ? "✓ " + name : name;
      if (l->text != text) l->text = std::move(text);
    }
  if (TextLabel* s = status.get()) {
    std::string text;
    // With nothing reported as drawn, the status line is emptied.
    if (const auto drawn = G::Drawn())
      text = G::Forced() ? std::string("DRAWING ") + G::Name(*drawn) + " (SET BY ZV_GRAPHICS)"
                         : std::string("NOW DRAWING: ") + G::Name(*drawn);
    if (s->text != text) s->text = std::move(text);
  }
}

}  // namespace zv
