// The "Menu" scene: the menu controller and its four pages, over a showroom with the player's cars.
//
//   "SoundManager"                 a stand-in for a menu started on its own (one survives)
//   "Showroom"                     ground, platform, "Car Spot" (carPos), "Car 0".."Car N-1" (the fleet,
//                                  each with a disabled PlayerScript carrying its data), "Menu Camera"
//   "Menu"                         Menu; "Scripts" (LevelSelection); "Garage Controller" (CarSelection)
//   "Canvas"
//     "Top Bar"                    the cash ("Cash" = cashText)
//     "Main Menu"                  "Play Button" (mode chooser), "Garage Button", "Settings Button",
//                                  "Exit Button", "Share Button", "Rate Button"
//     "Level Selection"            "Mode Selection": "Race Mode", "Time Mode", "CheckPoint Mode",
//                                  "ChampionLeague Mode" (Mode buttons: "Name", "Bar/Fill", "Percentage",
//                                  "Lock"), "Back Button", "Cash";
//                                  "Level Panel": "Race Levels", "Time Levels", "CheckPoint Levels",
//                                  "ChampionLeague Levels" (each "Title" and "Level 1".."Level 6" with
//                                  "Lock"), "Back Button", "Cash"
//     "Garage"                     "Touch Field", "Car Name", "Stats", "Previous Button", "Next Button",
//                                  "Price Tag" ("Price"), "Race Button", "Buy Button", "Not Enough",
//                                  "Back Button", "Congratulation Panel" ("OK Button")
//     "Settings"                   "Sound Button", "Music Button" (On/Off faces), "Wheel Button",
//                                  "Buttons Button", "Tilt Button", "Close Button"
//     "Exit Panel"                 "Yes Button", "No Button"
#pragma once

namespace zv {

class Scene;

void BuildMenuScene(Scene& s);

}  // namespace zv
