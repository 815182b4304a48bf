#include "content/gameplay_parts.h"

namespace zv {

void BuildRaceIntro(GamePlayBuild& /*b*/) {}

}  // namespace zv
