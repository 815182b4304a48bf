/*
 * Builds the object trees of the boot and consent scenes in code. Each scene starts from the same
 * backdrop canvas, hangs its dialog and loading display on it, and hands those to one component
 * (Splash or PrivacyPolicy) that drives them. Control comes back through the dialog's button,
 * whose listener calls ok() or Close() on that component.
 */
#include "content/boot_scenes.h"

#include "content/scenes.h"
#include "content/sound_content.h"
#include "content/ui_kit.h"
#include "core/object_names.h"
#include "frontend/boot.h"
#include "presentation/screen_guard.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "services/ads_manager.h"

namespace zv {

namespace {

constexpr Color kBackground{0.07f, 0.09f, 0.14f, 1.0f};

// The screen behind the boot and consent panels: the game's name on a dark ground.
SceneObject* BuildBackdrop(Scene& s) {
  SceneObject* canvas = s.CreateObject("Canvas");
  auto* bg = canvas->CreateChild("Background")->AddComponent<Image>();
  bg->rect = UiRect::Fill();
  bg->color = kBackground;
  // The picture fills the screen, so it is kept out of pointer hits that are meant for the
  // buttons.
  bg->raycastTarget = false;
  AddLabel(canvas, "Title", UiRect::At(0.5f, 0.3f, 1000, 140), "ZORVANTA", 120)->color = kTitleYellow;
  AddLabel(canvas, "Tagline", UiRect::At(0.5f, 0.43f, 900, 50), "ARCADE RACING", 34);
  return canvas;
}

// Shared by both scenes as a progress bar: with raycastTarget off, the player cannot drag it. The
// caller decides when it is hidden.
Slider* AddLoadingSlider(SceneObject* parent) {
  auto* slider = parent->CreateChild("Loading Slider")->AddComponent<Slider>();
  slider->rect = UiRect::At(0.5f, 0.82f, 640, 36);
  slider->raycastTarget = false;
  return slider;
}

}  // namespace

void BuildBootScene(Scene& s) {
  // The two objects that live for the whole run start here.
  BuildSoundManager(s);
  // These two checks keep a second visit to this scene from adding another copy. The sound manager
  // needs none here, because SoundManager::Awake removes a later copy itself.
  if (!AdsManager::Instance) BuildAdsManager(s);
  if (!Engine::Current().FindObjectOfType<ScreenGuard>()) BuildScreenGuard(s);

  SceneObject* canvas = BuildBackdrop(s);
  auto* splash = s.CreateObject("Splash")->AddComponent<Splash>();

  SceneObject* loading = canvas->CreateChild("Loading Image");
  loading->AddComponent<ScreenLoading>();
  AddLabel(loading, "Text", UiRect::At(0.5f, 0.74f, 600, 50), "LOADING…", 32);
  loading->SetActive(false);
  splash->loadingimg = loading;
  Slider* slider = AddLoadingSlider(canvas);
  // The slider hangs on the canvas, not on the loading image, so hiding that image does not hide
  // it; each is switched off on its own and handed to Splash separately.
  slider->gameObject().SetActive(false);
  splash->loadingslider = slider;

  SceneObject* panel = AddDialog(canvas, "First Run Panel", {820, 470}, 0.5f, "WELCOME, DRIVER", 0.27f);
  AddLabel(panel, "Text", UiRect::At(0.5f, 0.45f, 720, 150),
           "Race four rivals in four modes. Win a level to open the next, earn cash by your place, "
           "and buy faster cars in the garage.",
           28);
  Button* confirm = AddButton(panel, "Confirm Button", UiRect::At(0.5f, 0.66f, 320, 86), "START");
  // The listener holds a plain pointer, so the Splash component must live as long as this button
  // can be pressed; both are created in this scene.
  confirm->AddListener([splash] { splash->ok(); });
  splash->pp = panel;
}

void BuildConsentScene(Scene& s) {
  // The accept button's click plays from here, not through the sound manager.
  SceneObject* click = s.CreateObject(names::kClickSound);
  auto* source = click->AddComponent<AudioSource>();
  source->clip = CueClip(Effects::Click);

  SceneObject* canvas = BuildBackdrop(s);

  SceneObject* panel = AddDialog(canvas, "Privacy Panel", {900, 520}, 0.5f, "YOUR PRIVACY", 0.24f);
  panel->AddComponent<Animator>();
  AddLabel(panel, "Text", UiRect::At(0.5f, 0.45f, 800, 210),
           "Zorvanta shows ads between races and counts the start, win and loss of each race, with its "
           "mode and level, to make the game better. Your progress stays on this device.",
           27);
  AddButton(panel, "Accept Button", UiRect::At(0.5f, 0.7f, 320, 86), "ACCEPT");

  SceneObject* loading = canvas->CreateChild("Loading");
  AddLabel(loading, "Text", UiRect::At(0.5f, 0.74f, 600, 50), "LOADING…", 32);
  Slider* slider = AddLoadingSlider(loading);
  // Here the slider is a child of the loading object, so this one call hides the text and the
  // slider together, unlike in the boot scene.
  loading->SetActive(false);

  // Created after the panel it drives, so the consent check finds it in place.
  auto* consent = s.CreateObject("Consent")->AddComponent<PrivacyPolicy>();
  consent->privacyPanel = panel;
  consent->loadingAnim = loading;
  consent->slider = slider;
  // The listener needs the consent component, which does not exist yet when the button is made, so
  // the button is looked up again here. The name must stay the same as the one given to AddButton
  // above, or the lookup will not find it.
  panel->FindChild("Accept Button")->GetComponent<Button>()->AddListener([consent] { consent->Close(); });
}

}  // namespace zv
