// Marks the graphics quality chosen among a settings panel's three buttons (AUTO, LOW, HIGH): the chosen
// one's caption carries a tick, and `status` says what the window draws now ("NOW DRAWING: LOW"), or
// that ZV_GRAPHICS holds it there. The menu's and the race screen's settings both use it.
#pragma once

#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class GraphicsChoice : public Component {
  ZV_COMPONENT(GraphicsChoice)
 public:
  std::vector<Ref<TextLabel>> captions;  // index = GraphicsSettings::Choice
  Ref<TextLabel> status;                 // optional
  void OnEnable() override { Update(); }
  void Update() override;
};

}  // namespace zv
