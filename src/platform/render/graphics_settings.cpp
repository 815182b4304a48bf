/*
 * Holds the quality choice in one process-wide state that all the static methods share. Use()
 * loads a saved choice into it, and Set() changes it and passes it to the store, if there is one.
 * What the window reports is kept separately and never alters the choice.
 */
#include "platform/render/graphics_settings.h"

#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"

namespace zv {

namespace {

struct State {
  // Not owned: call Use(nullptr) or Reset() before the store is destroyed, since Set() writes
  // through it.
  PrefsStore* store = nullptr;
  GraphicsSettings::Choice current = GraphicsSettings::Choice::Auto;
  std::optional<GraphicsSettings::Choice> drawn;
  bool forced = false;
};

State& S() {
  static State s;
  return s;
}

// Guards the casts to Choice, so the range must match the enum's values.
bool IsChoice(int c) { return c >= 0 && c <= 2; }

}  // namespace

void GraphicsSettings::Use(PrefsStore* store) {
  S().store = store;
  // With no saved key the current choice stays and is not written to the store.
  if (!store || !store->HasKey(kKey)) return;
  const int saved = store->GetInt(kKey);
  if (IsChoice(saved)) {
    S().current = static_cast<Choice>(saved);
  } else {
    log::Warn("graphics settings: the saved quality " + std::to_string(saved) +
              " is not 0 (auto), 1 (low) or 2 (high); AUTO it is");
    // The bad value, say 7, stays stored until the next Set().
    S().current = Choice::Auto;
  }
}

GraphicsSettings::Choice GraphicsSettings::Current() { return S().current; }

void GraphicsSettings::Set(Choice c) {
  S().current = c;
  if (S().store) S().store->SetInt(kKey, static_cast<int>(c));
}

bool GraphicsSettings::Set(int c) {
  if (!IsChoice(c)) return false;
  Set(static_cast<Choice>(c));
  return true;
}

const char* GraphicsSettings::Name(Choice c) {
  switch (c) {
    case Choice::Low: return "LOW";
    case Choice::High: return "HIGH";
    case Choice::Auto: break;
  }
  return "AUTO";
}

std::optional<GraphicsSettings::Choice> GraphicsSettings::Parse(std::string_view text) {
  // Case matters: Name()'s "AUTO" gives nullopt here.
  if (text == "auto") return Choice::Auto;
  if (text == "low") return Choice::Low;
  if (text == "high") return Choice::High;
  return std::nullopt;
}

void GraphicsSettings::ReportDrawn(Choice tier, bool forced) {
  S().drawn = tier;
  S().forced = forced;
}

std::optional<GraphicsSettings::Choice> GraphicsSettings::Drawn() { return S().drawn; }
bool GraphicsSettings::Forced() { return S().forced; }

void GraphicsSettings::Reset() { S() = State{}; }

}  // namespace zv
