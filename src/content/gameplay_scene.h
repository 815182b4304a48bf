// The race scene "GamePlay".
//
// Roots, in order: "SoundManager" (removes itself when one already plays), "AdsManager" (only when no
// facade exists yet), "GameManager" (the race controller with LevelManager, ScoreScript,
// CountDown_Timer, CarSpawner and MiniMap), "Levels" (children "Level 0".."Level 19", inactive),
// "Canvas" (see race_hud.h), "Driving Camera" (Camera, disabled until the controller enables it, and
// VehicleCamera), "Cine Camera" (inactive; the finish camera); then whatever the track, car, race-rule
// and intro parts add (gameplay_parts.h), called in that order.
#pragma once

namespace zv {

class Scene;

inline constexpr int kLevelObjects = 20;

void BuildGamePlayScene(Scene& s);

}  // namespace zv
