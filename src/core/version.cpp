// The game's version string, one place for the binary and the save tools.
namespace zv {
const char* GameVersion() { return ZV_VERSION; }
}  // namespace zv
