// The game's sound clips, synthesised in code, and the sound manager object that plays them.
#pragma once

#include "audio/car_sound.h"
#include "audio/sound_manager.h"
#include "platform/audio/audio.h"

namespace zv {

class Scene;
class SceneObject;

// The clip of every cue, its samples made once per process (a few milliseconds). Music cues are loops
// of a few seconds; effects are short. The manager's clips are the same objects, made only when a mixer
// that is heard first plays them.
ClipRef SynthClip(Effects cue);
// The same clip, its samples made only when a mixer that is heard first plays it (headless: never).
ClipRef CueClip(Effects cue);

// Creates the root object "SoundManager" with the effects channel ("SoundManager/Effects") and the
// music channel ("SoundManager/Music", looping), a SoundManager wired to both and every clip.
// Safe to put in every scene that may come first: a second manager removes itself when it wakes.
SoundManager* BuildSoundManager(Scene& scene);

// The cars' own clips (engine, tyres and boost loops, the pickup chime), each made on first use.
ClipRef CarClip(CarSoundClip kind);

// Gives a car (its root object) its sounds: a CarSound with four spatial sources on the same object.
// `playerCar` makes it the player's, a little louder than the rest.
CarSound* AddCarSound(SceneObject& car, bool playerCar);

}  // namespace zv
