#include "content/gameplay_parts.h"

namespace zv {

void BuildCarTemplates(GamePlayBuild& /*b*/) {}

}  // namespace zv
