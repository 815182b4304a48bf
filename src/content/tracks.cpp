#include "content/gameplay_parts.h"

namespace zv {

void BuildTrackLevels(GamePlayBuild& /*b*/) {}

}  // namespace zv
