#include "content/sound_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"

using namespace zv;

TEST(SoundContent, EveryCueHasItsOwnAudibleClipBuiltOnce) {
  std::set<const AudioClip*> seen;
  for (int cue = 0; cue < 17; ++cue) {
    ClipRef c = SynthClip(static_cast<Effects>(cue));
    ASSERT_NE(c, nullptr) << cue;
    EXPECT_EQ(c, SynthClip(static_cast<Effects>(cue))) << "cached, not rebuilt";
    EXPECT_TRUE(seen.insert(c.get()).second) << "cue " << cue << " shares a clip";
    EXPECT_EQ(c->sampleRate, 44100);
    float peak = 0;
    bool finite = true;
    for (float v : c->samples) {
      peak = std::max(peak, std::fabs(v));
      finite = finite && std::isfinite(v);
    }
    EXPECT_TRUE(finite) << cue;
    EXPECT_GT(peak, 0.3f) << "cue " << cue << " is audible";
    EXPECT_LE(peak, 1.0f) << "cue " << cue << " does not clip";
    if (cue <= 3) {
      EXPECT_GE(c->length(), 2.0f) << "music cue " << cue << " is a loop of a few seconds";
      EXPECT_LE(c->length(), 8.0f) << cue;
    } else {
      EXPECT_LE(c->length(), 1.0f) << "effect cue " << cue << " is short";
    }
  }
  EXPECT_EQ(SynthClip(static_cast<Effects>(17)), nullptr);
}

TEST(SoundContent, BuiltManagerHasBothChannelsAndEveryClip) {
  auto store = PrefsStore::InMemory();
  Prefs::Use(store.get());
  {
    Engine engine;
    SoundManager* sm = nullptr;
    engine.LoadSceneNow(engine.RegisterScene("S", [&](Scene& s) { sm = BuildSoundManager(s); }));
    ASSERT_EQ(SoundManager::instance, sm);
    ASSERT_TRUE(sm->audio && sm->bg_audio);
    EXPECT_NE(sm->audio.get(), sm->bg_audio.get());
    EXPECT_TRUE(sm->bg_audio->loop) << "the music channel loops";
    EXPECT_FALSE(sm->audio->loop);
    EXPECT_EQ(engine.FindPath("SoundManager/Music"), sm->bg_audio->owner());
    EXPECT_EQ(engine.FindPath("SoundManager/Effects"), sm->audio->owner());
    const ClipRef* fields[] = {&sm->mainMenu,  &sm->gamePlay,  &sm->levelComplete, &sm->levelFail, &sm->click,
                               &sm->purchased, &sm->boost,     &sm->selectMode,    &sm->nextCar,   &sm->ok,
                               &sm->startRace, &sm->nextLevel, &sm->_3,            &sm->_2,        &sm->_1,
                               &sm->_G0,       &sm->_collideCar};
    for (int cue = 0; cue < 17; ++cue) EXPECT_EQ(*fields[cue], SynthClip(static_cast<Effects>(cue))) << cue;
  }
  Prefs::Use(nullptr);
}
