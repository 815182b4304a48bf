// The race screen: the driving HUD and the panels of the race controller, under the root "Canvas".
//
//   Canvas/GamePlay UI            gamePlay_UI: Position (_position), Timer (timerText), Extra Time
//                                 (extraTimeText, inactive), Win Position (winPosText, inactive),
//                                 Nos Bar/Fill (nosFillBar), Boost Button (ActivateNos; carries the
//                                 NosButton), Settings Button, Pause Button,
//                                 Touch Controls (TouchControls: the groups Steering Wheel (Wheel,
//                                 Gas, Brake), Touch Buttons (Left, Right, Gas, Brake) and Tilt
//                                 (Gas, Brake); only the chosen scheme's group is shown)
//   Canvas/MiniMap                _miniMap, the corner map (hidden until the race runs)
//   Canvas/Level Complete UI      levelComplete_UI (inactive): Title, Time Taken (_timeTaken),
//                                 Score (_score), Results (empty; the results table goes here),
//                                 Claim Button (claim_Btn -> Claim), Reward 2X Button (reward_2X_Btn)
//   Canvas/Level Fail UI          levelFail_UI (inactive): Title, Restart Button, Home Button
//   Canvas/Settings UI            settings_UI (inactive): Sound Button, Music Button (On/Off faces,
//                                 kept by a SoundButton), Wheel/Buttons/Tilt Controls Buttons,
//                                 Close Button
//   Canvas/Pause UI               pause_UI (inactive): Resume Button, Restart Button, Home Button
// Every button has a child "Text" with its caption (the sound and music buttons: "On" and "Off").
#pragma once

#include <string>

#include "content/gameplay_parts.h"
#include "content/ui_kit.h"

namespace zv {

// Creates the canvas and fills the race controller's panel and label fields; sets b.canvas.
void BuildRaceHud(GamePlayBuild& b);

}  // namespace zv
