// The game's store page: what the share button sends and what the menu's link button opens.
// A reserved .example address until the game has a shop page of its own.
#pragma once

namespace zv {

inline constexpr const char* kStorePageLink = "https://zorvanta.example/store";

}  // namespace zv
