// The window module's exports (app/window_module.h): what the binary calls once it has loaded us.
#ifdef ZV_HAVE_DESKTOP
#include "app/window_module.h"
#include "desktop/desktop.h"

extern "C" {

__attribute__((visibility("default"))) const char* zv_window_version() { return ZV_VERSION; }

__attribute__((visibility("default"))) int zv_window_play(const std::filesystem::path& dataDir,
                                                          const zv::PlayOptions& options) {
  return zv::RunDesktop(dataDir, options);
}

}  // extern "C"
#endif  // ZV_HAVE_DESKTOP
