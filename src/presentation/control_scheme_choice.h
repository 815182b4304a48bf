// Marks the driving-control scheme in use among a settings panel's three scheme buttons (wheel, buttons,
// tilt): the chosen one's caption carries a tick. The menu's and the race screen's settings both use it.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class ControlSchemeChoice : public Component {
  ZV_COMPONENT(ControlSchemeChoice)
 public:
  std::vector<Ref<TextLabel>> captions;  // index = scheme
  std::vector<std::string> names;
  void Update() override;
};

}  // namespace zv
