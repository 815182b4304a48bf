#include "content/gameplay_parts.h"

namespace zv {

void BuildRaceRules(GamePlayBuild& /*b*/) {}

}  // namespace zv
