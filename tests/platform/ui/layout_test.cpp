#include "platform/ui/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;

namespace {

// The tolerance absorbs float rounding from scaling. EXPECT rather than ASSERT lets a table of
// cases run on after a mismatch, with the text in what telling which case failed.
void ExpectRect(const ScreenRect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 1e-3f) << what;
  EXPECT_NEAR(r.y, y, 1e-3f) << what;
  EXPECT_NEAR(r.w, w, 1e-3f) << what;
  EXPECT_NEAR(r.h, h, 1e-3f) << what;
}

struct LayoutTest : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  void SetUp() override {
    // The builder runs inside LoadSceneNow, so scene is set before a test body uses it.
    engine.RegisterScene("Ui", [this](Scene& s) { scene = &s; });
    engine.LoadSceneNow(0);
  }
};

TEST_F(LayoutTest, AnchorsAndOffsetsAtTwoWindowSizes) {
  SceneObject* canvas = scene->CreateObject("Canvas");  // a group: no widget
  SceneObject* panel = canvas->CreateChild("Panel");
  panel->AddComponent<Image>()->rect = UiRect::At(0.5f, 0.5f, 400, 300);
  SceneObject* group = panel->CreateChild("Row");  // a group inside the panel
  SceneObject* ok = group->CreateChild("Ok");
  // Bottom-left corner of the panel, 10 px in, 100 x 40.
  ok->AddComponent<Button>()->rect = UiRect{{0, 1}, {0, 1}, {10, -50}, {110, -10}};
  SceneObject* bar = panel->CreateChild("Bar");  // stretches across the panel's top, 20 px tall
  bar->AddComponent<Image>()->rect = UiRect{{0, 0}, {1, 0}, {0, 0}, {0, 20}};
  SceneObject* corner = scene->CreateObject("Pause");  // top-right corner of the screen
  corner->AddComponent<Button>()->rect = UiRect{{1, 0}, {1, 0}, {-90, 10}, {-10, 90}};

  struct Case {
    const SceneObject* o;
    Vec2 screen;
    float x, y, w, h;
  };
  const std::vector<Case> cases = {
      {canvas, {1280, 720}, 0, 0, 1280, 720},
      {panel, {1280, 720}, 440, 210, 400, 300},
      {group, {1280, 720}, 440, 210, 400, 300},
      {ok, {1280, 720}, 450, 456, 100, 48},  // 40 px tall: a button grows to 48 about its centre
      {bar, {1280, 720}, 440, 210, 400, 20},
      {corner, {1280, 720}, 1190, 10, 80, 80},
      // 1.5x: everything scales with the height.
      {panel, {1920, 1080}, 660, 315, 600, 450},
      {ok, {1920, 1080}, 675, 690, 150, 60},
      {bar, {1920, 1080}, 660, 315, 600, 30},
      {corner, {1920, 1080}, 1785, 15, 120, 120},
      // Wider than 16:9 at the same height: sizes stay, the corner button stays in its corner.
      {panel, {1600, 720}, 600, 210, 400, 300},
      {corner, {1600, 720}, 1510, 10, 80, 80},
      // Half size: the panel halves, the buttons keep a finger's 48 px on each side.
      {panel, {640, 360}, 220, 105, 200, 150},
      {ok, {640, 360}, 225, 216, 50, 48},
      {corner, {640, 360}, 591, 1, 48, 48},
  };
  for (const auto& c : cases) {
    const std::string what = c.o->Path() + " at " + std::to_string(int(c.screen.x)) + "x" +
                             std::to_string(int(c.screen.y));
    ExpectRect(UiLayout::RectOf(*c.o, c.screen), c.x, c.y, c.w, c.h, what);
  }
  // Widget and object give the same answer for the object's first widget.
  ExpectRect(UiLayout::RectOf(*ok->GetComponent<Button>(), {1920, 1080}), 675, 690, 150, 60, "widget");
}

TEST_F(LayoutTest, InvertedRectanglesCollapseToZero) {
  SceneObject* o = scene->CreateObject("Bad");
  // The minimum anchors lie beyond the maximum ones: 0.4 * 1280 - 0.6 * 1280 gives a width of
  // -256, and the height comes to -144 the same way. Both must be clamped to exactly zero.
  o->AddComponent<Image>()->rect = UiRect{{0.6f, 0.6f}, {0.4f, 0.4f}, {0, 0}, {0, 0}};
  const ScreenRect r = UiLayout::RectOf(*o, {1280, 720});
  EXPECT_EQ(r.w, 0);
  EXPECT_EQ(r.h, 0);
}

TEST_F(LayoutTest, CollectListsActiveEnabledWidgetsInPaintOrder) {
  SceneObject* back = scene->CreateObject("Back");
  back->AddComponent<Image>();
  SceneObject* menu = scene->CreateObject("Menu");
  SceneObject* title = menu->CreateChild("Title");
  title->AddComponent<TextLabel>()->text = "ZORVANTA";
  SceneObject* play = menu->CreateChild("Play");
  play->AddComponent<Image>()->rect = UiRect::At(0.5f, 0.5f, 200, 60);
  play->AddComponent<Button>()->rect = UiRect::At(0.5f, 0.5f, 200, 60);
  SceneObject* label = play->CreateChild("Label");
  // Its rect is left at the default, which fills the parent: 640 - 100 = 540 and 360 - 30 = 330,
  // at 200 x 60.
  label->AddComponent<TextLabel>();
  SceneObject* hidden = menu->CreateChild("Hidden");
  hidden->AddComponent<Image>();
  hidden->CreateChild("Inner")->AddComponent<Image>();
  // Inner stays active itself but must vanish from the list along with its parent.
  hidden->SetActive(false);
  SceneObject* off = menu->CreateChild("Off");
  off->AddComponent<Slider>()->SetEnabled(false);
  SceneObject* dying = menu->CreateChild("Dying");
  dying->AddComponent<Image>();
  engine.Destroy(dying);  // still there until the end of the frame, but no longer painted
  SceneObject* keep = engine.Instantiate(*back);
  keep->name = "Overlay";
  engine.DontDestroyOnLoad(keep);

  const auto items = UiLayout::Collect(engine, {1280, 720});
  std::vector<std::string> seen;
  for (auto& it : items) seen.push_back(it.object->name + ":" + std::to_string(int(it.kind)));
  const auto kind = [](WidgetKind k) { return std::to_string(int(k)); };
  EXPECT_EQ(seen, (std::vector<std::string>{"Back:" + kind(WidgetKind::Image), "Title:" + kind(WidgetKind::Text),
                                            "Play:" + kind(WidgetKind::Image), "Play:" + kind(WidgetKind::Button),
                                            "Label:" + kind(WidgetKind::Text),
                                            "Overlay:" + kind(WidgetKind::Image)}));
  // The label inside the button anchors in the button's rectangle.
  ExpectRect(items[4].rect, 540, 330, 200, 60, "label");
}

}  // namespace

TEST_F(LayoutTest, ACanvasSortingOrderPaintsItsTreeAboveLaterRoots) {
  SceneObject* hud = scene->CreateObject("Canvas");
  // Created first, this root would otherwise be painted first and end up under the label. The
  // order applies to the whole tree below it, and the canvas adds no item of its own, hence two
  // items.
  hud->AddComponent<UiCanvas>()->sortingOrder = 10;
  hud->CreateChild("Pause Panel")->AddComponent<Image>();
  scene->CreateObject("Start Label")->AddComponent<TextLabel>()->text = "GO!";  // made later, in the world
  const auto items = UiLayout::Collect(engine, Vec2(1280, 720));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].object->name, "Start Label");
  EXPECT_EQ(items[1].object->name, "Pause Panel") << "the screen's canvas paints over the world's labels";
}
