#pragma once

namespace zv {

class Scene;

// The "Menu" scene: for now the quick start menu (race type, open levels, cash).
void BuildMenuScene(Scene& s);

}  // namespace zv
