/*
 * Polls the current scheme every frame and rewrites only captions whose text differs, so a choice
 * made elsewhere shows up without any notification.
 */
#include "presentation/control_scheme_choice.h"

#include "platform/vehicle/vehicle.h"

namespace zv {

void ControlSchemeChoice::Update() {
  const int current = static_cast<int>(MobileControlScheme::Current());
  for (std::size_t i = 0; i < captions.size() && i < names.size(); ++i)
    if (TextLabel* l = captions[i].get()) {
      std::string text = static_cast<int>(i) == current ? "✓ " + names[i] : names[i];
      if (l->text != text) l->text = std::move(text);
    }
}

}  // namespace zv
