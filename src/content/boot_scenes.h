// The boot scene (build index 0) and the consent scene (build index 1).
//
//   Boot:     "SoundManager" and "AdsManager" (both live for the whole run), "Splash" (Splash),
//             "Canvas": "Background", "Title", "Loading Image" (loadingimg), "Loading Slider"
//             (loadingslider), "First Run Panel" (pp, inactive; "Confirm Button" calls ok()).
//   Consent:  "ClickSound" (an AudioSource with the click), "Consent" (PrivacyPolicy), "Canvas":
//             "Background", "Title", "Privacy Panel" (inactive, with an Animator; "Accept Button"
//             calls Close()), "Loading" (loadingAnim, inactive) with "Loading Slider" (slider).
#pragma once

namespace zv {

class Scene;

void BuildBootScene(Scene& s);
void BuildConsentScene(Scene& s);

}  // namespace zv
