// The window's graphics quality, a setting of the window kept between runs in a store of its own (the
// file kFileName of the data directory), apart from the game's saved progress:
//   Auto  the tier the renderer suits (a software renderer draws low, a GPU high)
//   Low   the low tier everywhere (fine detail and surface patterns left out)
//   High  the high tier everywhere
// The settings pages set it; the window reads Current() every frame and draws at that tier from the next
// frame on, and reports back what it draws (Drawn), so a page can say what AUTO picked.
//
// Lifetime: saved once the app hands over a store (Use); until then, and after Use(nullptr), for the run
// only. A stored value that is none of the three is logged and Auto is used.
//
// Threads: game thread only.
#pragma once

#include <optional>
#include <string_view>

namespace zv {

class PrefsStore;

struct GraphicsSettings {
  enum class Choice { Auto = 0, Low = 1, High = 2 };
  static constexpr const char* kFileName = "window.db";
  static constexpr const char* kKey = "Graphics";

  // Keeps the setting in `store` from now on and makes its saved choice the current one; nullptr keeps
  // it for the run only.
  static void Use(PrefsStore* store);
  static Choice Current();
  // Takes and saves a choice; an integer that is not 0, 1 or 2 changes nothing (false).
  static void Set(Choice c);
  static bool Set(int c);
  // "AUTO", "LOW", "HIGH".
  static const char* Name(Choice c);
  // "auto", "low", "high" (as ZV_GRAPHICS spells them); nullopt for anything else.
  static std::optional<Choice> Parse(std::string_view text);

  // The window, each frame: the tier it draws (Low or High), and whether ZV_GRAPHICS forces it over the
  // setting. Without a window (headless) Drawn() is nullopt.
  static void ReportDrawn(Choice tier, bool forced);
  static std::optional<Choice> Drawn();
  static bool Forced();

  // Back to a fresh run: no store, Auto, nothing drawn (tests).
  static void Reset();
};

}  // namespace zv
