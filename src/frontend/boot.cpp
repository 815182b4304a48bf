#include "frontend/boot.h"

#include <algorithm>

#include "core/object_names.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "frontend/frontend_cues.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"

namespace zv {

namespace {

constexpr int kConsentBuildIndex = 1;
constexpr float kMenuLoadDelay = 0.3f;


template <class W>
void SetShown(const Ref<W>& w, bool shown) {
  if (W* p = w.get()) p->gameObject().SetActive(shown);
}

}  // namespace

float LoadBarValue(float progress) { return std::clamp(progress / 0.9f, 0.0f, 1.0f); }

// --- boot screen ---

void Splash::Start() {
  if (keys::SeedFirstRun()) {
    // The seeds are written before the panel shows, so a player who quits here never sees it again.
    SetShown(pp, true);
    SetShown(loadingslider, false);
    SetShown(loadingimg, false);
    return;
  }
  SetShown(loadingimg, true);
  SetShown(loadingslider, true);
  LoadLevel(kConsentBuildIndex);
}

void Splash::ok() {
  SetShown(loadingslider, true);
  LoadLevel(kConsentBuildIndex);
}

void Splash::LoadLevel(int index) { StartCoroutine(LoadSceneAsync(index)); }

Routine Splash::LoadSceneAsync(int index) {
  levelName = index;
  operation = SceneManager::LoadSceneAsync(index);
  if (!operation) co_return;
  while (!operation->isDone) {
    if (Slider* s = loadingslider.get()) s->SetValue(LoadBarValue(operation->progress));
    co_await NextFrame{};
  }
}

// --- consent screen ---

void PrivacyPolicy::Awake() {
  setPlayerpref();
  if (keys::Read(keys::kPrivacyOnce) == 0) {
    EnablePrivacy();
    return;
  }
  SetShown(privacyPanel, false);
  SetShown(loadingAnim, true);
  StartCoroutine(LoadMenu());
}

void PrivacyPolicy::setPlayerpref() {
  if (!keys::Exists(keys::kPrivacyOnce)) keys::Write(keys::kPrivacyOnce, 0);
}

void PrivacyPolicy::EnablePrivacy() {
  if (SceneObject* panel = privacyPanel.get()) {
    if (auto* anim = panel->GetComponent<Animator>()) anim->SetBool("enablePanel", true);
    panel->SetActive(true);
  }
}

void PrivacyPolicy::Close() {
  if (SceneObject* panel = privacyPanel.get()) {
    if (auto* anim = panel->GetComponent<Animator>()) anim->SetBool("disablePanel", true);
    panel->SetActive(false);
  }
  // The consent screen's own click: it plays before the sound manager's switches apply.
  SceneObject* click = Engine::Current().Find(names::kClickSound);
  if (AudioSource* source = click ? click->GetComponent<AudioSource>() : nullptr)
    source->Play();
  else
    log::Warn("consent: no \"ClickSound\" object with an audio source; the accept click is silent");
  StartCoroutine(LoadMenu());
  SetShown(loadingAnim, true);
  keys::Write(keys::kPrivacyOnce, 1);
}

Routine PrivacyPolicy::LoadMenu() {
  co_await WaitSeconds{kMenuLoadDelay};
  ao = SceneManager::LoadSceneAsync(scenes::kMenu);
  if (!ao) co_return;
  ao->allowSceneActivation = false;
  while (!ao->isDone) {
    if (Slider* s = slider.get()) s->SetValue(LoadBarValue(ao->progress));
    ao->allowSceneActivation = true;
    co_await NextFrame{};
  }
}

// --- timed loading bar ---

void Loader::FixedUpdate() {
  Image* bar = loading.get();
  if (!bar) return;
  bar->fillAmount += 0.005f;
  // 0.005 summed in single precision stays just below 1 after 200 steps; the bar counts as full
  // within a ten-thousandth, so that a bar from empty loads on its 200th step.
  if (bar->fillAmount >= 1.0f - 1e-4f) {
    bar->fillAmount = std::min(bar->fillAmount, 1.0f);
    SceneManager::LoadScene(scenenumber);
  }
}

}  // namespace zv
