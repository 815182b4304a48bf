// Test helpers for the offline ad networks: a fixture that puts the networks' tuning, the headless
// policy and the log back as they were, and small finders for the overlay.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_script.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/ui/widgets.h"

namespace zv::testing {

struct AdsTestBase : ::testing::Test {
  Engine engine;
  std::vector<std::string> logs;

  AdsTestBase() {
    ads::ResetSettings();
    ads::SetAutoResolve(true);
    ads::TakeNextVideoOutcome();
    log::SetSink([this](log::Level, std::string_view line) { logs.emplace_back(line); });
  }
  ~AdsTestBase() override {
    log::SetSink(nullptr);
    ads::ResetSettings();
    ads::SetAutoResolve(true);
    ads::TakeNextVideoOutcome();
  }

  // Short, round timings; the defaults otherwise.
  static ads::Settings Quick() {
    ads::Settings s;
    s.initSeconds = 0.25f;
    s.loadSeconds = 0.5f;
    s.interstitialSeconds = 1.0f;
    s.rewardSeconds = 2.0f;
    s.skipAfterSeconds = 0.5f;
    return s;
  }

  void Frames(int n) { engine.RunFrames(n, 1.0f / 60.0f); }
  void Seconds(float s) { engine.RunSeconds(s, 1.0f / 60.0f); }

  int CountLogs(std::string_view needle) const {
    int n = 0;
    for (const auto& l : logs)
      if (l.find(needle) != std::string::npos) ++n;
    return n;
  }

  SceneObject* Overlay() { return ads::OverlayRoot(engine); }
  // The overlay's live children of that name, in creation order.
  std::vector<SceneObject*> Views(std::string_view name) {
    std::vector<SceneObject*> out;
    if (SceneObject* root = Overlay())
      for (std::size_t i = 0; i < root->childCount(); ++i) {
        SceneObject* c = root->GetChild(i);
        if (c->name == name && !c->destroyPending()) out.push_back(c);
      }
    return out;
  }
  SceneObject* View(std::string_view name) {
    auto v = Views(name);
    return v.empty() ? nullptr : v.back();
  }
  // Every text shown under `o`, joined by " | ".
  static std::string Texts(SceneObject* o) {
    std::string out;
    if (!o) return out;
    o->Walk([&](SceneObject& x) {
      if (!x.activeInHierarchy()) return false;
      if (auto* t = x.GetComponent<TextLabel>()) out += (out.empty() ? "" : " | ") + t->text;
      return true;
    });
    return out;
  }
  static std::string Caption(SceneObject* button) {
    SceneObject* t = button ? button->FindChild("Text") : nullptr;
    auto* l = t ? t->GetComponent<TextLabel>() : nullptr;
    return l ? l->text : std::string("(none)");
  }
};

}  // namespace zv::testing
