#include "platform/input/input.h"

namespace zv {

InputState& Input::State() {
  static thread_local InputState state;
  return state;
}

float Input::GetAxis(std::string_view name) {
  auto& a = State().axes;
  auto it = a.find(name);
  return it == a.end() ? 0.0f : it->second;
}

bool Input::GetKey(std::string_view name) {
  auto& k = State().keys;
  auto it = k.find(name);
  return it != k.end() && it->second;
}

}  // namespace zv
