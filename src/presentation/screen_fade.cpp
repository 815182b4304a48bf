/*
 * Drives three timed effects: a veil that clears, table rows that slide in and a word that lands.
 * Each component restarts its elapsed time in OnEnable and computes the picture from that time.
 * The results rows and the countdown word are drawn from looks captured before the first Apply, so
 * repeated frames do not pile up offsets or scaling.
 */
#include "presentation/screen_fade.h"

#include <algorithm>
#include <string>

#include "platform/engine/engine.h"

namespace zv {

namespace {

float Clamp01f(float t) { return std::clamp(t, 0.0f, 1.0f); }
// Fast at first, settling softly.
float EaseOut(float t) {
  const float u = 1.0f - Clamp01f(t);
  // Cubic: halfway through the time the result is already 0.875. Times before 0 or past 1 are
  // clamped, so callers may pass either.
  return 1.0f - u * u * u;
}

// `r` grown by `k` about its middle (an anchored box keeps its anchor; a stretched one its offsets' centre).
UiRect Scaled(const UiRect& r, float k) {
  const Vec2 mid = (r.offsetMin + r.offsetMax) * 0.5f;
  return UiRect{r.anchorMin, r.anchorMax, mid + (r.offsetMin - mid) * k, mid + (r.offsetMax - mid) * k};
}

}  // namespace

// ---------------------------------------------------------------- ScreenFade

void ScreenFade::OnEnable() {
  elapsed = 0;
  if (Image* v = veil.get()) v->color.a = AlphaAt(0);
}

float ScreenFade::AlphaAt(float t) const { return seconds > 0 ? 1.0f - EaseOut(t / seconds) : 0.0f; }

void ScreenFade::Update() {
  // A frame that took 2 s still adds only 1/30 s, so the fade is seen after a long load.
  elapsed += std::min(Time::unscaledDeltaTime(), kMaxStep);
  Image* v = veil.get();
  if (!v || elapsed >= seconds) {
    gameObject().SetActive(false);
    return;
  }
  v->color.a = AlphaAt(elapsed);
}

ScreenFade* AddScreenFade(Scene& scene, float seconds) {
  SceneObject* root = scene.CreateObject("Screen Fade");
  root->AddComponent<UiCanvas>()->sortingOrder = 1000;
  auto* veil = root->AddComponent<Image>();
  veil->rect = UiRect::Fill();
  veil->color = Color{0, 0, 0, 1};
  veil->raycastTarget = false;
  auto* fade = root->AddComponent<ScreenFade>();
  fade->veil = veil;
  fade->seconds = seconds;
  return fade;
}

// ---------------------------------------------------------------- ResultsReveal

void ResultsReveal::Awake() { Capture(); }

void ResultsReveal::Capture() {
  // The originals are taken again only if the number of rows changes. Reading them after Apply
  // would capture shifted, half-faded labels.
  if (base_.size() == rows.size()) return;
  base_.clear();
  for (const auto& row : rows) {
    std::vector<Base>& b = base_.emplace_back();
    // A missing label still gets an entry, which keeps the column indices of base_ and rows in
    // step.
    for (const Ref<TextLabel>& l : row) b.push_back(l ? Base{l->color, l->rect} : Base{});
  }
}

void ResultsReveal::OnEnable() {
  Capture();
  elapsed = 0;
  start_.assign(rows.size(), -1.0f);
  Apply();
}

float ResultsReveal::Shown(std::size_t i) const {
  if (i >= start_.size() || start_[i] < 0) return 0.0f;
  return rowSeconds > 0 ? EaseOut((elapsed - start_[i]) / rowSeconds) : (elapsed >= start_[i] ? 1.0f : 0.0f);
}

void ResultsReveal::Update() {
  elapsed += std::min(Time::unscaledDeltaTime(), ScreenFade::kMaxStep);
  float after = -1.0f;  // when the row above began
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bool filled = false;
    for (const Ref<TextLabel>& l : rows[i])
      if (l && !l->text.empty()) filled = true;
    if (!filled) {
      // A row that is emptied forgets its start, so it slides in afresh when text returns.
      start_[i] = -1.0f;
    } else if (start_[i] < 0) {
      const float due = firstDelay + stagger * static_cast<float>(i);
      // The latest of three times wins: now, the row's scheduled slot, and one stagger after the
      // filled row above. By default row 2 is due at 0.79 s; if rows 2 and 3 are first filled at 5
      // s, they start at 5 and 5.22. A start in the future shows as 0 until it is reached.
      start_[i] = std::max({elapsed, due, after >= 0 ? after + stagger : 0.0f});
    }
    if (start_[i] >= 0) after = start_[i];
  }
  Apply();
}

void ResultsReveal::Apply() {
  for (std::size_t i = 0; i < rows.size() && i < base_.size(); ++i) {
    const float shown = Shown(i);
    for (std::size_t c = 0; c < rows[i].size() && c < base_[i].size(); ++c) {
      TextLabel* l = rows[i][c].get();
      if (!l) continue;
      const Base& b = base_[i][c];
      l->color = b.color;
      l->color.a = b.color.a * shown;
      l->rect = b.rect;
      const float dx = slide * (1.0f - shown);
      l->rect.offsetMin.x += dx;
      l->rect.offsetMax.x += dx;
    }
  }
}

// ---------------------------------------------------------------- CountdownPop

void CountdownPop::Awake() { Capture(); }

void CountdownPop::Capture() {
  // A positive baseSize_ doubles as the mark that the capture is done; until a label is found,
  // later calls try again.
  if (baseSize_ > 0) return;
  if (!label) label = gameObject().GetComponent<TextLabel>();
  if (TextLabel* l = label.get()) {
    baseSize_ = l->fontSize;
    baseColor_ = l->color;
    baseRect_ = l->rect;
  }
}

void CountdownPop::OnEnable() {
  Capture();
  elapsed = 0;
  Apply();
}

void CountdownPop::Update() {
  elapsed += Time::deltaTime();
  Apply();
}

void CountdownPop::Apply() {
  TextLabel* l = label.get();
  if (!l || baseSize_ <= 0) return;
  const float in = popSeconds > 0 ? EaseOut(elapsed / popSeconds) : 1.0f;
  // From a startScale of 2.2, the word is at 1.6 when in is 0.5 and at its own size when in
  // reaches 1.
  float k = startScale + (1.0f - startScale) * in;
  float alpha = in;
  if (fadeOutAfter > 0 && elapsed > fadeOutAfter) {
    // The fade-out multiplies what the landing gave, ending at alpha 0 and 1.35 times the size.
    const float out = fadeOutSeconds > 0 ? Clamp01f((elapsed - fadeOutAfter) / fadeOutSeconds) : 1.0f;
    alpha *= 1.0f - out;
    k *= 1.0f + 0.35f * out;
  }
  l->fontSize = baseSize_ * k;
  l->rect = Scaled(baseRect_, k);
  l->color = baseColor_;
  l->color.a = baseColor_.a * alpha;
}

}  // namespace zv
