// Every screen of the game laid out at 640 x 360, a phone held sideways: each button (and each on-screen
// pedal) at least 48 px tall and wide, about 7 mm on a phone; no two buttons of one screen on top of each
// other; and every text, once it has been fitted into its box as the painter fits it, drawn at 11 px or
// more. The screens are reached as a player reaches them, and their texts are those a player reads there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/race_session.h"
#include "desktop/model/font_atlas.h"
#include "desktop/model/text_layout.h"
#include "frontend/menu.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/touch_controls.h"
#include "race/game_manager.h"
#include "../frontend/menu_fixture.h"

using namespace zv;
using namespace zv::desktop;

namespace {

constexpr Vec2 kSmall{640, 360};
constexpr float kMinButton = 48;
constexpr float kMinGlyph = 11;

std::string PathOf(const SceneObject& o) {
  std::string p = o.name;
  for (const SceneObject* q = o.parent(); q; q = q->parent()) p = q->name + "/" + p;
  return p;
}

const SceneObject* PanelOf(const SceneObject& o) {
  for (const SceneObject* q = &o; q; q = q->parent())
    if (q->GetComponent<UiPanel>()) return q;
  return nullptr;
}

bool Within(const SceneObject& inner, const SceneObject& outer) {
  for (const SceneObject* q = &inner; q; q = q->parent())
    if (q == &outer) return true;
  return false;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0.5f && h > 0.5f;
}

bool Same(const ScreenRect& a, const ScreenRect& b) {
  return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f && std::abs(a.w - b.w) < 0.01f &&
         std::abs(a.h - b.h) < 0.01f;
}

class SmallScreenTest : public zv::test::MenuFixture {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kBoldFontFile)) return;
    std::string error;
    atlas_ = FontAtlas::Bake({kBoldFontFile}, FontAtlas::DefaultCharset(), &error).release();
    ASSERT_NE(atlas_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete atlas_;
    atlas_ = nullptr;
  }
  void SetUp() override {
    if (!atlas_) GTEST_SKIP() << "DejaVu fonts not installed (fonts-dejavu-core)";
    MenuFixture::SetUp();
    Input::Reset();
    Input::State().screenSize = kSmall;
  }
  void TearDown() override {
    Input::Reset();
    MenuFixture::TearDown();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine->Frame(kFrame);
      Input::EndFrame();
    }
  }

  // What the player sees now, at 640 x 360.
  void Check(const std::string& screen) {
    ++screens_;
    const std::vector<PaintItem> items = UiLayout::Collect(*engine, kSmall);
    struct Placed {
      const SceneObject* object;
      ScreenRect rect;
    };
    std::vector<Placed> buttons;
    int texts = 0;
    for (const PaintItem& it : items) {
      const std::string where = screen + ": " + PathOf(*it.object);
      const bool pad = it.kind == WidgetKind::Image && it.object->GetComponent<TouchPad>();
      if (it.kind == WidgetKind::Button || pad) {
        EXPECT_GE(it.rect.h, kMinButton - 0.01f) << where << " is " << it.rect.h << " px tall";
        EXPECT_GE(it.rect.w, kMinButton - 0.01f) << where << " is " << it.rect.w << " px wide";
        if (it.kind == WidgetKind::Button) buttons.push_back({it.object, it.rect});
      }
      if (it.kind == WidgetKind::Text) {
        const auto& label = static_cast<const TextLabel&>(*it.widget);
        if (label.text.empty() || label.color.a <= 0) continue;
        // A banner stands in for a network's ad of a fixed size, whose content is the network's.
        if (it.object->parent() && it.object->parent()->name == "Banner") continue;
        TextStyle style;
        style.emPixels = label.fontSize * UiLayout::Scale(kSmall);
        style.align = label.align;
        const TextBlock block = LayOutText(atlas_->face(0), label.text, style, it.rect);
        EXPECT_GE(block.emPixels, kMinGlyph - 0.01f)
            << where << " \"" << label.text << "\" is drawn at " << block.emPixels << " px";
        ++texts;
      }
    }
    EXPECT_GT(texts, 0) << screen << " shows no text";
    for (std::size_t i = 0; i < buttons.size(); ++i)
      for (std::size_t j = i + 1; j < buttons.size(); ++j) {
        const Placed& a = buttons[i];
        const Placed& b = buttons[j];
        // One screen's buttons; a button on a card or an ad that is itself a button is placed on purpose,
        // and so is one that stands in another's place.
        if (PanelOf(*a.object) != PanelOf(*b.object) || Within(*a.object, *b.object) || Within(*b.object, *a.object) ||
            Same(a.rect, b.rect))
          continue;
        EXPECT_FALSE(Overlap(a.rect, b.rect)) << screen << ": " << PathOf(*a.object) << " overlaps " << PathOf(*b.object);
      }
  }

  // Closes an ad that stands in front, as a player would.
  void CloseAd() {
    for (int i = 0; i < 600; ++i) {
      SceneObject* ad = engine->FindPath("Ad Overlay");
      bool open = false;
      if (ad)
        ad->Walk([&](SceneObject& o) {
          if (!o.activeInHierarchy()) return false;
          if ((o.name == "Close Button" || o.name == "Skip Button") && !open) {
            if (Button* b = o.GetComponent<Button>(); b && b->Click()) open = true;
          }
          return true;
        });
      if (!open) return;
      Frames(2);
    }
  }

  static FontAtlas* atlas_;
  int screens_ = 0;
};
FontAtlas* SmallScreenTest::atlas_ = nullptr;

}  // namespace

TEST_F(SmallScreenTest, TheFirstRunAndTheConsentScreens) {
  engine->LoadSceneNow(0);
  Frames(3);
  Check("first run");
  engine->LoadSceneNow(1);
  Frames(3);
  Check("consent");
}

TEST_F(SmallScreenTest, EveryMenuPage) {
  Returning(50);
  engine->LoadSceneNow(0);
  Frames(180);  // boot, consent, menu; the ad networks have their ads ready
  ASSERT_EQ(SceneName(), scenes::kMenu);
  Check("main menu");
  Menu& m = *Menu::instance;
  m.ModeSelection();
  Frames(2);
  Check("mode chooser, later modes locked");
  for (int mode = 0; mode < 3; ++mode) store->SetInt("M" + std::to_string(mode) + "_Unlocked", 1);
  Frames(2);
  for (const char* mode : {"Race", "Time", "CheckPoint", "ChampionLeague"}) {
    Tap(std::string("Canvas/Level Selection/Mode Selection/") + mode + " Mode");
    Frames(2);
    Check(std::string(mode) + " levels");
    Tap("Canvas/Level Selection/Level Panel/Back Button");
    Frames(2);
  }
  m.CarSelection();
  Frames(2);
  Check("garage, own car");
  Tap("Canvas/Garage/Next Button");
  Frames(2);
  Check("garage, a car for sale");
  Tap("Canvas/Garage/Buy Button");
  Frames(2);
  Check("garage, not enough cash");
  m.MainMenu();
  m.Setting(true);
  Frames(2);
  ASSERT_TRUE(engine->FindPath("Ad Overlay/Interstitial")) << "an interstitial stands in front";
  Check("settings, behind an ad");
  CloseAd();
  Check("settings");
  m.Setting(false);
  m.ExitPanel(true);
  Frames(2);
  CloseAd();
  Check("exit prompt");
  EXPECT_EQ(screens_, 12);
}

TEST_F(SmallScreenTest, TheRaceFromTheCountdownToTheResults) {
  Returning();
  engine->LoadSceneNow(0);
  Frames(180);  // through the menu, where the ad networks get ready
  GameConstants::raceType = RaceType::Time;
  GameConstants::TotalAi_Cars = 4;
  engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
  Frames(4 * 60);
  Check("countdown, with the wheel's hint");
  GameManager* gm = GameManager::instance;
  ASSERT_NE(gm, nullptr);
  while (!gm->isGameStarted && engine->time() < 20) Frames(1);
  Frames(3 * 60);
  Check("racing, the wheel");
  for (int scheme : {1, 2}) {
    MobileControlScheme::Set(scheme);
    Frames(2);
    Check("racing, scheme " + std::to_string(scheme));
  }
  gm->Settings(true);
  Frames(2);
  CloseAd();
  Check("race settings");
  gm->Settings(false);
  gm->Pause(true);
  Frames(2);
  Check("paused, behind an ad");
  CloseAd();
  Check("paused");
  gm->Pause(false);
  Frames(2);
  // Nobody drives: the clock runs out.
  while (!gm->levelFail_UI->activeInHierarchy() && engine->time() < 200) Frames(30);
  Frames(2);
  CloseAd();
  Check("level failed");

  RaceSessionOptions o{.type = RaceType::Race, .level = 0, .car = 0, .seed = 4};
  const RaceSessionResult r = RunRaceSession(*engine, o);
  ASSERT_TRUE(r.loaded) << r.error;
  Frames(2);
  CloseAd();
  ASSERT_TRUE(GameManager::instance->levelComplete_UI->activeInHierarchy());
  Check("level complete, the results");
  Tap("Canvas/Level Complete UI/Reward 2X Button");
  Frames(2);
  ASSERT_TRUE(engine->FindPath("Ad Overlay/Rewarded Video")) << "the rewarded video plays";
  Check("a rewarded video");
}
