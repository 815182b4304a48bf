namespace zv {
const char* GameVersion();
const char* AppName() { return "zorvanta"; }
}  // namespace zv
