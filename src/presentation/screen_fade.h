// The screens' transitions and reveals, each timed on the engine's unscaled clock (a paused race still
// fades; a headless run, stepping its own frames, sees the same picture at the same frame):
//
//   ScreenFade     a scene opens out of black: a full-screen veil whose alpha runs from 1 to 0 over
//                  `seconds`, eased, then the veil's object switches itself off. It takes no presses, so
//                  what lies under it answers from the very first frame.
//   ResultsReveal  the results table comes in row by row: each row that holds a finisher slides in from
//                  the right and fades up, `stagger` seconds after the row above it; a row written later
//                  (a car crossing while the table is up) comes in as it is written.
//   CountdownPop   a countdown word lands: it shows big and clear, shrinks to its size as it fades up,
//                  then holds; with `fadeOutAfter` > 0 it fades away and grows once that long has passed.
//
// Lifetime: per scene (each restarts when its object becomes active again).
#pragma once

#include <array>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class ScreenFade : public Component {
  ZV_COMPONENT(ScreenFade)
 public:
  Ref<Image> veil;        // full screen, not a raycast target
  float seconds = 0.45f;  // from black to clear
  float elapsed = 0;
  // One frame moves the fade on by at most this much: the first frame after a scene load, which carries
  // the load's time, does not skip the fade.
  static constexpr float kMaxStep = 1.0f / 30.0f;

  void OnEnable() override;
  void Update() override;
  // The veil's alpha `t` seconds into the fade (1 at 0, 0 from `seconds` on).
  float AlphaAt(float t) const;
};

// A full-screen fade from black for `scene`, on a canvas above its screens (the ads' overlays stay on top).
ScreenFade* AddScreenFade(Scene& scene, float seconds = 0.45f);

class ResultsReveal : public Component {
  ZV_COMPONENT(ResultsReveal)
 public:
  // Each row's labels, top row first.
  std::vector<std::vector<Ref<TextLabel>>> rows;
  float firstDelay = 0.35f;  // after the table shows, before the first row
  float stagger = 0.22f;     // between one row and the next
  float rowSeconds = 0.3f;   // a row's slide and fade
  float slide = 90.0f;       // reference pixels a row comes in from the right
  float elapsed = 0;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  // 0 (not in yet) .. 1 (in place, its own colour) for row `i` now.
  float Shown(std::size_t i) const;

 private:
  struct Base {
    Color color;
    UiRect rect;
  };
  // The rows' own colours and places, taken once (the first time the table shows).
  void Capture();
  void Apply();
  std::vector<std::vector<Base>> base_;
  std::vector<float> start_;  // when each row began to come in (-1: not yet, it is empty or not due)
};

class CountdownPop : public Component {
  ZV_COMPONENT(CountdownPop)
 public:
  Ref<TextLabel> label;      // on this object unless set
  float popSeconds = 0.35f;  // landing
  float startScale = 2.2f;   // the size it lands from
  float fadeOutAfter = 0;    // seconds; 0: it stays
  float fadeOutSeconds = 0.5f;
  float elapsed = 0;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Capture();  // the word's own size, colour and box, taken once
  void Apply();
  float baseSize_ = 0;
  Color baseColor_{};
  UiRect baseRect_{};
};

}  // namespace zv
