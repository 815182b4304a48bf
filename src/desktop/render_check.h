// A scene of test shapes and widgets for checking the painter on its own (ZV_RENDER_CHECK=1): every
// MeshRenderer shape, layered flat shapes, a see-through box, and each widget look, including a map.
#pragma once

namespace zv {
class Engine;
}

namespace zv::desktop {

inline constexpr const char* kRenderCheckScene = "RenderCheck";

// Registers the scene under kRenderCheckScene (after the game's own scenes).
void RegisterRenderCheckScene(Engine& engine);

}  // namespace zv::desktop
