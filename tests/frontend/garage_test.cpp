// The garage on the real menu scene, and on a one-car fixture.
#include "frontend/garage.h"

#include "core/prefs_keys.h"
#include "frontend/menu.h"
#include "menu_fixture.h"
#include "race/player_script.h"

namespace zv {
namespace {

using test::MenuFixture;

const std::string kGarage = "Canvas/Garage/";

// The controller is looked up again on each call because a reloaded menu has new objects. Tests
// fill the store before OpenGarage, so that the garage opens on those values.
struct GarageTest : MenuFixture {
  CarSelection* garage() { return Find("Garage Controller")->GetComponent<CarSelection>(); }
  void OpenGarage() {
    LoadMenu();
    Tap("Canvas/Main Menu/Garage Button");
  }
};

TEST_F(GarageTest, FreshInstallShowsTheOwnedFirstCar) {
  Returning(300);
  OpenGarage();
  CarSelection* g = garage();
  // Stops the test here if there are fewer than two cars, since the checks below index the second
  // one.
  ASSERT_GE(g->vehicle.size(), 2u);
  EXPECT_EQ(g->currentCar, 0);
  EXPECT_TRUE(g->vehicle[0]->gameObject().activeSelf());
  EXPECT_FALSE(g->vehicle[1]->gameObject().activeSelf());
  EXPECT_FALSE(Shown(kGarage + "Buy Button"));
  EXPECT_FALSE(Shown(kGarage + "Price Tag"));
  EXPECT_TRUE(Shown(kGarage + "Race Button"));
  EXPECT_FALSE(Interactable(kGarage + "Previous Button"));
  EXPECT_EQ(Text(kGarage + "Cash Box/Cash"), "300");
  EXPECT_EQ(Text(kGarage + "Car Name"), g->carNames[0]);
}

// Checks both sides of the price limit: 300 in cash for a price of 300 buys the car and leaves 0,
// while 299 buys nothing and leaves the cash and the ownership key untouched.
TEST_F(GarageTest, PurchaseAtThePriceAndOneBelowIt) {
  struct Case {
    int cash;
    bool buys;
  };
  for (const Case c : {Case{300, true}, Case{299, false}}) {
    // Tearing down and setting up by hand gives each row a fresh fixture, so the purchase in the
    // first row cannot leak into the second. The framework's own calls pair with the first
    // teardown and the last setup.
    TearDown();
    SetUp();
    Returning(c.cash);
    OpenGarage();
    CarSelection* g = garage();
    // The price is set on the loaded car before the step to it, so the price tag is filled from
    // this value and not from the scene's.
    g->vehicle[1]->price = 300;
    Tap(kGarage + "Next Button");
    EXPECT_TRUE(Shown(kGarage + "Buy Button"));
    EXPECT_EQ(Text(kGarage + "Price Tag/Price"), "300");
    Tap(kGarage + "Buy Button");
    if (c.buys) {
      EXPECT_EQ(store->GetInt("Cash"), 0);
      EXPECT_EQ(store->GetInt("Car1"), 1);
      EXPECT_FALSE(Shown(kGarage + "Buy Button"));
      EXPECT_FALSE(Shown(kGarage + "Price Tag"));
      EXPECT_TRUE(Shown(kGarage + "Congratulation Panel"));
      EXPECT_EQ(LastEffect(), SoundManager::instance->purchased.get());
      // The Next tap had already made car 1 the current one, and the purchase leaves it there.
      EXPECT_EQ(GameConstants::currentCar, 1) << "buying does not change the selection";
    } else {
      EXPECT_TRUE(Shown(kGarage + "Not Enough"));
      // Still up after 0.9 s and gone by 1.1 s, so the message closes by itself in between.
      engine->RunSeconds(0.9f, kFrame);
      EXPECT_TRUE(Shown(kGarage + "Not Enough"));
      engine->RunSeconds(0.2f, kFrame);
      EXPECT_FALSE(Shown(kGarage + "Not Enough"));
      EXPECT_EQ(store->GetInt("Cash"), 299);
      EXPECT_EQ(store->GetInt("Car1"), 0);
      EXPECT_TRUE(Shown(kGarage + "Buy Button"));
    }
  }
}

TEST_F(GarageTest, StepsSelectAsTheyGoAndStopAtTheEnds) {
  Returning();
  OpenGarage();
  CarSelection* g = garage();
  const int last = static_cast<int>(g->vehicle.size()) - 1;
  Tap(kGarage + "Next Button");
  EXPECT_EQ(store->GetInt("SelectedCar"), 1) << "stored even though car 1 is not owned";
  EXPECT_EQ(GameConstants::currentCar, 1);
  EXPECT_TRUE(Interactable(kGarage + "Previous Button"));
  // Starts at 1 because one tap has already been made; with five cars, last is 4 and three more
  // taps reach it.
  for (int i = 1; i < last; ++i) Tap(kGarage + "Next Button");
  EXPECT_EQ(g->currentCar, last);
  EXPECT_FALSE(Interactable(kGarage + "Next Button"));
  const long plays = SoundManager::instance->audio->plays();
  // Called directly because the button is disabled by now; the method itself must refuse to go
  // past the end and must not play its sound.
  g->NextCar();
  EXPECT_EQ(g->currentCar, last);
  EXPECT_EQ(SoundManager::instance->audio->plays(), plays) << "no cue at the last car";
  for (int i = last; i > 0; --i) g->PrevCar();
  EXPECT_EQ(g->currentCar, 0);
  g->PrevCar();
  EXPECT_EQ(g->currentCar, 0);
  EXPECT_FALSE(Interactable(kGarage + "Previous Button"));
}

// Each bar is the car's value over the garage's maximum: 250 of 500 gives 0.5, 20000 of 80000
// gives 0.25 and 3000 of 3000 gives 1. Handling has no maximum and is shown as it stands, 0.3.
TEST_F(GarageTest, BarsDivideByTheGaragesMaxima) {
  Returning();
  OpenGarage();
  CarSelection* g = garage();
  g->maxSpeed = 500;
  g->maxbrake = 80000;
  g->maxtorque = 3000;
  PlayerScript* car = g->vehicle[0].get();
  car->speed = 250;
  car->brake = 20000;
  car->maxEngineTorque = 3000;
  car->handling = 0.3f;
  // Shows the car again so that the bars are worked out from the values just changed.
  g->ShowCar(0);
  EXPECT_FLOAT_EQ(g->totalSpeed->fillAmount, 0.5f);
  EXPECT_FLOAT_EQ(g->braking->fillAmount, 0.25f);
  EXPECT_FLOAT_EQ(g->engineTorque->fillAmount, 1.0f);
  EXPECT_FLOAT_EQ(g->handling->fillAmount, 0.3f);
}

// Browsing selects cars that are not owned, so closing the garage has to undo that. From car 3 the
// selection returns to car 2, which is owned, both in the global and in the store.
TEST_F(GarageTest, AnUnboughtCarDoesNotRaceOnceTheGarageCloses) {
  Returning();
  store->SetInt("Car2", 1);
  OpenGarage();
  Tap(kGarage + "Next Button");
  Tap(kGarage + "Next Button");  // car 2, owned
  Tap(kGarage + "Next Button");  // car 3, not owned
  EXPECT_EQ(GameConstants::currentCar, 3);
  Tap(kGarage + "Back Button");
  engine->Frame(kFrame);
  EXPECT_EQ(GameConstants::currentCar, 2);
  EXPECT_EQ(store->GetInt("SelectedCar"), 2);
}

TEST_F(GarageTest, ADamagedSelectionShowsTheFirstCar) {
  Returning();
  // An index past the end of the car list. The garage must not use it to pick a car, and it writes
  // 0 back so that the bad value does not stay in the store.
  store->SetInt("SelectedCar", 99);
  OpenGarage();
  EXPECT_EQ(garage()->currentCar, 0);
  EXPECT_EQ(store->GetInt("SelectedCar"), 0);
  EXPECT_EQ(GameConstants::currentCar, 0);
}

// With one car, index 0 is both the first and the last, and the rule for the last car is the one
// applied: Next is switched off. The remaining widget references are left unset, so opening the
// garage must also work without them.
TEST(GarageOneCar, TheOnlyCarIsAlsoTheLast) {
  auto store = PrefsStore::InMemory();
  Prefs::Use(store.get());
  store->SetInt("Car0", 1);
  Engine engine;
  CarSelection* g = nullptr;
  engine.RegisterScene("Garage", [&](Scene& s) {
    g = s.CreateObject("Garage")->AddComponent<CarSelection>();
    SceneObject* car = s.CreateObject("Car");
    auto* data = car->AddComponent<PlayerScript>();
    data->SetEnabled(false);
    g->vehicle.emplace_back(data);
    g->nextbutton = s.CreateObject("Next")->AddComponent<Button>();
    g->previousbutton = s.CreateObject("Previous")->AddComponent<Button>();
  });
  engine.LoadSceneNow(0);
  engine.Frame(1.0f / 60);
  EXPECT_FALSE(g->nextbutton->interactable);
  EXPECT_TRUE(g->previousbutton->interactable) << "keeps its state from the scene";
  // Prefs was given a bare pointer to the local store, so it is detached before the store is
  // destroyed.
  Prefs::Use(nullptr);
}

}  // namespace
}  // namespace zv
