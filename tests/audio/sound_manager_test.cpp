/*
 * Checks the manager that plays the game's music and effects, together with the panel that shows
 * its switches and the sliders that set its volume. PlayAudioClip turns a cue number into a clip
 * and starts it on one of two audio sources, one for music and one for effects. The on/off state
 * lives in the preferences keys "Sound" and "Music", which the manager, the panel and the tests
 * all share. The manager sets both keys to 1 when it starts, so tests run a frame before they
 * write their own values. SoundManager::instance names the one manager that outlives scene loads.
 */
#include "audio/sound_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/sound_content.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"

using namespace zv;

namespace {

using ClipField = ClipRef SoundManager::*;

// The seventeen clip fields in cue order.
constexpr ClipField kFields[] = {
    &SoundManager::mainMenu,  &SoundManager::gamePlay,  &SoundManager::levelComplete, &SoundManager::levelFail,
    &SoundManager::click,     &SoundManager::purchased, &SoundManager::boost,         &SoundManager::selectMode,
    &SoundManager::nextCar,   &SoundManager::ok,        &SoundManager::startRace,     &SoundManager::nextLevel,
    &SoundManager::_3,        &SoundManager::_2,        &SoundManager::_1,            &SoundManager::_G0,
    &SoundManager::_collideCar};

// Each call makes a separate clip object, so comparing two ClipRefs tells whether it is the same
// clip, not merely an equal one.
ClipRef TinyClip(std::string name) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->samples.assign(4410, 0.1f);  // 0.1 s
  return c;
}

// A manager with a distinct tiny clip per field, so a mix-up of fields shows.
SoundManager* TinyManager(Scene& s, const std::string& name = "Sound") {
  // The two sources sit on child objects of their own, and only the music source loops.
  SceneObject* root = s.CreateObject(name);
  auto* sm = root->AddComponent<SoundManager>();
  sm->audio = root->CreateChild("Effects")->AddComponent<AudioSource>();
  sm->bg_audio = root->CreateChild("Music")->AddComponent<AudioSource>();
  sm->bg_audio->loop = true;
  // The position in kFields is the cue number, so cue 4 must play the click field, which holds
  // "clip4". The 17 here must match both the table and the cue loop in the first test.
  for (int i = 0; i < 17; ++i) sm->*kFields[i] = TinyClip("clip" + std::to_string(i));
  return sm;
}

// The engine is held by pointer so that TearDown can destroy it, and the manager with it, while
// the store is still in use. Only then can the test see that instance was cleared.
struct SoundTest : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    Prefs::Use(store.get());
    // A stale pointer would make the first manager of this test take itself for a latecomer.
    SoundManager::instance = nullptr;
    engine = std::make_unique<Engine>();
  }
  void TearDown() override {
    engine.reset();
    EXPECT_EQ(SoundManager::instance, nullptr) << "the manager clears instance when it goes";
    Prefs::Use(nullptr);
  }
  int Add(const std::string& name, Engine::SceneBuilder b) { return engine->RegisterScene(name, std::move(b)); }
  SoundManager* LoadTiny() {
    SoundManager* sm = nullptr;
    // The builder writes to a local by reference, which works because LoadSceneNow runs it before
    // returning.
    engine->LoadSceneNow(Add("Tiny", [&](Scene& s) { sm = TinyManager(s); }));
    // Lets the manager start, which switches both keys on, so that this cannot overwrite what a
    // test sets later.
    engine->Frame(0.02f);
    return sm;
  }
};

}  // namespace

TEST_F(SoundTest, EveryCueGoesToItsChannelWithItsClip) {
  SoundManager* sm = LoadTiny();
  for (int cue = 0; cue < 17; ++cue) {
    // Cues 0 to 3 are the tunes and 4 to 16 the effects.
    const bool music = cue <= 3;
    AudioSource* channel = music ? sm->bg_audio.get() : sm->audio.get();
    AudioSource* other = music ? sm->audio.get() : sm->bg_audio.get();
    // Counting plays shows a restart even when the channel was already sounding, which isPlaying
    // alone could not.
    const long before = channel->plays(), otherBefore = other->plays();
    const ClipRef otherClip = other->clip;
    sm->PlayAudioClip(static_cast<Effects>(cue));
    EXPECT_EQ(channel->clip, sm->*kFields[cue]) << "cue " << cue;
    EXPECT_EQ(channel->plays(), before + 1) << "cue " << cue << " starts its channel";
    EXPECT_TRUE(channel->isPlaying()) << "cue " << cue;
    EXPECT_EQ(other->plays(), otherBefore) << "cue " << cue << " leaves the other channel alone";
    EXPECT_EQ(other->clip, otherClip) << "cue " << cue;
  }
  // Values outside the cues do nothing.
  const long fx = sm->audio->plays(), mu = sm->bg_audio->plays();
  // One past the last cue and one before the first, the nearest values on either side of the
  // range.
  sm->PlayAudioClip(static_cast<Effects>(17));
  sm->PlayAudioClip(static_cast<Effects>(-1));
  EXPECT_EQ(sm->audio->plays(), fx);
  EXPECT_EQ(sm->bg_audio->plays(), mu);
}

TEST_F(SoundTest, StopMusicStopsOnlyTheMusicWhateverTheCue) {
  SoundManager* sm = LoadTiny();
  // The argument makes no difference, whether it is an effect or a tune. Both channels are started
  // again in each round, and no frame passes before the checks, so the 0.1 s boost clip cannot
  // simply run out.
  for (Effects given : {Effects::Click, Effects::LevelFail, Effects::MainMenu, Effects::CarCollide}) {
    sm->PlayAudioClip(Effects::GamePlay);
    sm->PlayAudioClip(Effects::Boost);
    sm->stopmusic(given);
    EXPECT_FALSE(sm->bg_audio->isPlaying()) << static_cast<int>(given);
    EXPECT_TRUE(sm->audio->isPlaying()) << "the effect sounding goes on, cue " << static_cast<int>(given);
    EXPECT_EQ(sm->audio->clip, sm->boost);
  }
}

TEST_F(SoundTest, OneEffectVoiceTheLaterCueWinsAndMutedChannelsStillPlay) {
  SoundManager* sm = LoadTiny();
  sm->PlayAudioClip(Effects::GamePlay);
  sm->PlayAudioClip(Effects::Three);
  // Replaces the previous cue on the shared source instead of mixing with it or queueing behind
  // it, so only the last one is heard.
  sm->PlayAudioClip(Effects::Two);  // same frame
  EXPECT_EQ(sm->audio->clip, sm->_2);
  EXPECT_EQ(sm->audio->time(), 0.0f) << "started from the beginning";
  EXPECT_EQ(sm->bg_audio->clip, sm->gamePlay);

  // A tune put on a muted music channel is set and started, silently.
  sm->bg_audio->mute = true;
  sm->PlayAudioClip(Effects::LevelComplete);
  EXPECT_EQ(sm->bg_audio->clip, sm->levelComplete);
  // Muting is separate from playing, so the new tune is already running when the player turns the
  // music back on.
  EXPECT_TRUE(sm->bg_audio->isPlaying());
  EXPECT_TRUE(sm->bg_audio->mute);
}

TEST_F(SoundTest, SwitchesFlipTheKeyAndMuteTheirChannel) {
  SoundManager* sm = LoadTiny();
  struct Switch {
    const char* key;
    void (SoundManager::*flip)();
    AudioSource* channel;
    AudioSource* other;
  };
  // Each round ends with its key at 1 and its channel audible, so the second round can again
  // expect the other channel to be unmuted.
  const Switch switches[] = {{"Sound", &SoundManager::Sound, sm->audio.get(), sm->bg_audio.get()},
                             {"Music", &SoundManager::Music, sm->bg_audio.get(), sm->audio.get()}};
  for (const auto& sw : switches) {
    ASSERT_EQ(store->GetInt(sw.key), 1) << "switched on when the manager started";
    (sm->*sw.flip)();
    EXPECT_EQ(store->GetInt(sw.key), 0) << sw.key;
    EXPECT_TRUE(sw.channel->mute) << sw.key;
    EXPECT_FALSE(sw.other->mute) << sw.key << " mutes only its own channel";
    (sm->*sw.flip)();
    EXPECT_EQ(store->GetInt(sw.key), 1) << sw.key;
    EXPECT_FALSE(sw.channel->mute) << sw.key;
    // Flipping 2 must give 0. Computing 1 - value would give -1 instead.
    store->SetInt(sw.key, 2);  // any non-zero value counts as on
    (sm->*sw.flip)();
    EXPECT_EQ(store->GetInt(sw.key), 0) << sw.key;
    EXPECT_TRUE(sw.channel->mute) << sw.key;
    (sm->*sw.flip)();
  }
  // The direct on/off operations leave the keys alone.
  sm->_Sound(false);
  sm->_Music(false);
  EXPECT_TRUE(sm->audio->mute);
  EXPECT_TRUE(sm->bg_audio->mute);
  // Both keys still read 1 while both channels are muted, so _Sound and _Music changed the sources
  // alone.
  EXPECT_EQ(store->GetInt("Sound"), 1);
  EXPECT_EQ(store->GetInt("Music"), 1);
  sm->_Sound(true);
  EXPECT_FALSE(sm->audio->mute);
}

TEST_F(SoundTest, FirstManagerSurvivesLoadsAndLaterOnesGoWithoutTouchingAnything) {
  // Last run ended with both switches off.
  store->SetInt("Sound", 0);
  // Saved before any manager exists, to stand for what an earlier run left behind.
  store->SetInt("Music", 0);
  const int first = Add("First", [](Scene& s) { BuildSoundManager(s); });
  const int second = Add("Second", [](Scene& s) {
    BuildSoundManager(s);
    s.CreateObject("Scenery");
  });
  engine->LoadSceneNow(first);
  // The instance is already set when the load returns, before the first frame. The keys are
  // checked only after that frame, when the manager has started.
  SoundManager* sm = SoundManager::instance;
  ASSERT_NE(sm, nullptr);
  engine->Frame(0.02f);
  EXPECT_EQ(store->GetInt("Sound"), 1) << "every run starts with effects on";
  EXPECT_EQ(store->GetInt("Music"), 1);

  sm->PlayAudioClip(Effects::MainMenu);
  sm->Sound();  // the player turns effects off in this run
  // Taken after the menu tune began, so any later increase would mean that a scene load restarted
  // it.
  const long musicPlays = sm->bg_audio->plays();
  for (int load : {second, first, second}) {
    engine->LoadScene(load);
    // Unlike LoadSceneNow, LoadScene is given a few frames here, so that the change of scene and
    // the newcomer's removal are both finished before the checks.
    engine->RunFrames(3, 0.02f);
    EXPECT_EQ(SoundManager::instance, sm) << "load " << load;
    EXPECT_EQ(engine->FindObjectsOfType<SoundManager>().size(), 1u) << "the newcomer removed itself";
    // The surviving manager does not belong to the loaded scene, and the newcomer's whole object
    // is gone, not just its component.
    EXPECT_EQ(engine->activeScene()->FindRoot("SoundManager"), nullptr);
    EXPECT_TRUE(sm->bg_audio->isPlaying());
    EXPECT_EQ(sm->bg_audio->plays(), musicPlays) << "the music was not restarted";
    EXPECT_EQ(sm->bg_audio->clip, sm->mainMenu);
    // A newcomer that got as far as starting would have set the key back to 1.
    EXPECT_EQ(store->GetInt("Sound"), 0) << "the in-run switch state holds across loads";
  }
}

// The panel is stricter than the flip operations: a stored 2 shows as off and mutes the channel,
// although flipping it would treat it as on.
TEST_F(SoundTest, SwitchDisplayTreatsOnlyOneAsOn) {
  SoundButton* buttons = nullptr;
  engine->LoadSceneNow(Add("Panel", [&](Scene& s) {
    TinyManager(s);
    SceneObject* panel = s.CreateObject("Panel");
    buttons = panel->AddComponent<SoundButton>();
    buttons->sound_on = panel->CreateChild("SoundOn");
    buttons->sound_off = panel->CreateChild("SoundOff");
    buttons->music_on = panel->CreateChild("MusicOn");
    buttons->music_off = panel->CreateChild("MusicOff");
  }));
  // This has to come before the cases, or the manager's start would replace the first values
  // written to the keys.
  engine->Frame(0.02f);  // the manager's start switches both on
  SoundManager* sm = SoundManager::instance;
  struct Case {
    int sound, music;
  };
  for (Case c : {Case{1, 1}, Case{0, 1}, Case{2, 0}, Case{1, 2}, Case{-1, 1}}) {
    store->SetInt("Sound", c.sound);
    store->SetInt("Music", c.music);
    // One frame lets the panel copy the keys to its on and off objects and to the mute flags of
    // the sources.
    engine->Frame(0.02f);
    const bool soundOn = c.sound == 1, musicOn = c.music == 1;
    EXPECT_EQ(buttons->sound_on->activeSelf(), soundOn) << c.sound;
    EXPECT_EQ(buttons->sound_off->activeSelf(), !soundOn) << c.sound;
    EXPECT_EQ(sm->audio->mute, !soundOn) << c.sound;
    EXPECT_EQ(buttons->music_on->activeSelf(), musicOn) << c.music;
    EXPECT_EQ(buttons->music_off->activeSelf(), !musicOn) << c.music;
    EXPECT_EQ(sm->bg_audio->mute, !musicOn) << c.music;
  }
  // Only while the panel is active does it follow the keys.
  buttons->gameObject().SetActive(false);
  store->SetInt("Sound", 0);
  // Set against the key on purpose: an active panel would mute the channel again in the next
  // frame, so staying audible proves that the inactive one does nothing.
  sm->audio->mute = false;
  engine->Frame(0.02f);
  EXPECT_FALSE(sm->audio->mute);
}

TEST_F(SoundTest, MusicSliderSetsTheVolumeOnceAtStart) {
  Slider* music = nullptr;
  engine->LoadSceneNow(Add("Volume", [&](Scene& s) {
    TinyManager(s);
    SceneObject* o = s.CreateObject("Sliders");
    auto* vol = o->AddComponent<soundsslider>();
    vol->soundslider = o->CreateChild("Sound")->AddComponent<Slider>();
    music = o->CreateChild("Music")->AddComponent<Slider>();
    vol->musicslider = music;
    // Differs from the default volume of 1, so the check below would notice if the effects slider
    // were applied.
    vol->soundslider->SetValue(0.9f);
    music->SetValue(0.3f);
  }));
  engine->Frame(0.02f);
  SoundManager* sm = SoundManager::instance;
  EXPECT_FLOAT_EQ(sm->bg_audio->volume, 0.3f);
  EXPECT_FLOAT_EQ(sm->audio->volume, 1.0f) << "the effects slider is not read";
  // The slider is moved after its value has been taken, and three frames give a continuous update
  // every chance to show itself.
  music->SetValue(0.8f);
  engine->RunFrames(3, 0.02f);
  EXPECT_FLOAT_EQ(sm->bg_audio->volume, 0.3f) << "later slider moves are not followed";
}
