// The game's sound clips, synthesised in code, and the sound manager object that plays them.
#pragma once

#include "audio/sound_manager.h"
#include "platform/audio/audio.h"

namespace zv {

class Scene;

// The clip of every cue, built once per process on first use (a few milliseconds).
// Music cues are loops of a few seconds; effects are short.
ClipRef SynthClip(Effects cue);

// Creates the root object "SoundManager" with the effects channel ("SoundManager/Effects") and the
// music channel ("SoundManager/Music", looping), a SoundManager wired to both and every clip.
// Safe to put in every scene that may come first: a second manager removes itself when it wakes.
SoundManager* BuildSoundManager(Scene& scene);

}  // namespace zv
