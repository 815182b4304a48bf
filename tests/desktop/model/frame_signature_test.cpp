/*
 * Checks the number that sums up what a frame would show, so that equal values mean no repaint is
 * needed. The fixture builds a small scene, and the test takes one idle signature, then applies
 * and undoes visible changes one by one against it. The signature also depends on the window size
 * and mouse position, which are passed in separately from the engine.
 */
#include "desktop/model/frame_signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/camera/camera.h"
#include "platform/render/mesh.h"
#include "platform/ui/widgets.h"

using namespace zv;
using zv::desktop::FrameSignature;

namespace {

// A menu-like scene: a camera, a shape, a panel with a label, a button and a slider.
struct FrameSignatureTest : ::testing::Test {
  // The engine is the fixture's own; the pointers below only refer to objects made in its scene,
  // and SetUp fills them.
  Engine engine;
  Scene* scene = nullptr;
  SceneObject *cameraObject = nullptr, *shapeObject = nullptr, *panel = nullptr;
  Camera* camera = nullptr;
  MeshRenderer* shape = nullptr;
  TextLabel* label = nullptr;
  Image* image = nullptr;
  Button* button = nullptr;
  Slider* slider = nullptr;
  const Vec2 screen{1280, 720}, mouse{10, 10};

  void SetUp() override {
    // The scene pointer is set inside this callback, so the scene has to be registered and loaded
    // before anything can be created in it.
    engine.RegisterScene("Menu", [this](Scene& s) { scene = &s; });
    engine.LoadSceneNow(0);
    cameraObject = scene->CreateObject("Camera");
    camera = cameraObject->AddComponent<Camera>();
    shapeObject = scene->CreateObject("Car");
    shape = AddMesh(*shapeObject, "Body", MeshRenderer::Shape::Box, Vec3(0), Vec3(2, 1, 4), Color::Red());
    panel = scene->CreateObject("Panel");
    image = panel->AddComponent<Image>();
    image->rect = UiRect::At(0.5f, 0.5f, 400, 300);
    label = panel->CreateChild("Title")->AddComponent<TextLabel>();
    label->text = "GARAGE";
    SceneObject* play = panel->CreateChild("Play");
    button = play->AddComponent<Button>();
    button->rect = UiRect::At(0.5f, 0.8f, 200, 60);
    slider = panel->CreateChild("Volume")->AddComponent<Slider>();
    slider->rect = UiRect::At(0.5f, 0.2f, 300, 40);
  }
  // Screen and mouse are fixed here, so two differing results can only come from the engine's
  // state.
  std::uint64_t Now() { return FrameSignature(engine, screen, mouse); }
};

// An unchanged scene gives the same signature frame after frame (an idle menu sleeps); every change a
// player would see gives a new one (the menu repaints).
TEST_F(FrameSignatureTest, SameSceneSameSignatureAndEveryVisibleChangeANewOne) {
  const std::uint64_t idle = Now();
  EXPECT_EQ(Now(), idle);
  engine.RunFrames(3, 1.0f / 60.0f);
  EXPECT_EQ(Now(), idle) << "frames that change nothing";

  struct Change {
    const char* what;
    std::function<void()> apply, undo;
  };
  // Each undo must restore the starting value exactly, because later rows compare with the same
  // idle signature. Several undos write the defaults that SetUp left untouched, such as a fill of
  // 1 and a field of view of 60, and must follow if those defaults change.
  const Change changes[] = {
      {"label text", [&] { label->text = "GARAGE!"; }, [&] { label->text = "GARAGE"; }},
      {"label colour", [&] { label->color = Color::Red(); }, [&] { label->color = Color::White(); }},
      {"image fill", [&] { image->fillAmount = 0.5f; }, [&] { image->fillAmount = 1.0f; }},
      {"button greyed out", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
      {"slider value", [&] { slider->value = 0.7f; }, [&] { slider->value = 0.0f; }},
      {"panel hidden", [&] { panel->SetActive(false); }, [&] { panel->SetActive(true); }},
      {"car moved", [&] { shapeObject->localPosition.x += 0.01f; }, [&] { shapeObject->localPosition.x -= 0.01f; }},
      {"car recoloured", [&] { shape->color = Color::White(); }, [&] { shape->color = Color::Red(); }},
      {"car resized", [&] { shape->size.z = 4.5f; }, [&] { shape->size.z = 4.0f; }},
      {"camera turned", [&] { cameraObject->localRotation = EulerDeg(0, 5); },
       [&] { cameraObject->localRotation = QuatIdentity(); }},
      {"camera zoomed", [&] { camera->fieldOfView = 50.0f; }, [&] { camera->fieldOfView = 60.0f; }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_NE(Now(), idle) << c.what;
    c.undo();
    // Returning to the idle value shows that the signature follows the present state and not the
    // history of changes.
    EXPECT_EQ(Now(), idle) << c.what << " undone";
  }
  // These call the function directly, since the fixture's screen and mouse are const.
  EXPECT_NE(FrameSignature(engine, Vec2(1024, 768), mouse), idle) << "window resized";
  EXPECT_NE(FrameSignature(engine, screen, Vec2(640, 360)), idle) << "mouse moved (hover looks)";
}

}  // namespace
