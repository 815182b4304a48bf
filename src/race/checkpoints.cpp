#include "race/checkpoints.h"

#include <algorithm>

#include "core/tags.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/ui/widgets.h"
#include "race/game_manager.h"

namespace zv {

void CheckPointsContainer::Start() {
  // Every child is one gate, in child order; only the next gate is present at any time.
  const std::size_t n = gameObject().childCount();
  for (std::size_t i = 0; i < n; ++i) {
    SceneObject* child = gameObject().GetChild(i);
    CheckPoint* gate = child->GetComponent<CheckPoint>();
    if (gate == nullptr) {
      log::Error("checkpoints ", gameObject().Path(), ": child ", child->name, " has no CheckPoint; set-up stops");
      return;
    }
    c_Points.emplace_back(gate);
    gate->indx = static_cast<int>(i);
    child->SetActive(false);
  }
  if (c_Points.empty()) {
    log::Error("checkpoints ", gameObject().Path(), ": no gates");
    return;
  }
  c_Points[0]->gameObject().SetActive(true);
  GameManager::instance->totalCheckPoints = static_cast<int>(n);
}

void CheckPointsContainer::NextCheckPoint(int currentCheckPointIndx) {
  const int count = static_cast<int>(c_Points.size());
  auto setActive = [&](int i, bool on) {
    if (CheckPoint* gate = c_Points[static_cast<std::size_t>(i)].get()) gate->gameObject().SetActive(on);
  };
  if (currentCheckPointIndx < 0) return;
  if (currentCheckPointIndx < count - 1) {
    setActive(currentCheckPointIndx, false);
    setActive(currentCheckPointIndx + 1, true);
  } else if (currentCheckPointIndx == count - 1) {
    setActive(currentCheckPointIndx, false);
  }
}

void TimeBonusFlash::Show() {
  TextLabel* label = gameObject().GetComponent<TextLabel>();
  if (!shown_ && label) alpha_ = label->color.a;
  if (label) label->color.a = alpha_;
  shown_ = true;
  left_ = seconds;
  gameObject().SetActive(true);
}

void TimeBonusFlash::Update() {
  if (!shown_) return;
  left_ -= Time::deltaTime();
  TextLabel* label = gameObject().GetComponent<TextLabel>();
  if (label && fade > 0 && left_ < fade) label->color.a = alpha_ * std::max(left_, 0.0f) / fade;
  if (left_ > 0) return;
  shown_ = false;
  if (label) label->color.a = alpha_;
  gameObject().SetActive(false);
}

void CheckPoint::OnTriggerEnter(SceneObject& other) {
  if (other.tag != tags::kPlayer) return;  // only the player's car takes checkpoints
  GameManager* g = GameManager::instance;
  // Gates belong to the checkpoint races; in the others they are not there to take.
  if (g->raceType != RaceType::CheckPoint && g->raceType != RaceType::ChampionLeague) return;
  // A lost race is over: a car still rolling under the loss panel takes no gate, so no bonus brings the
  // stopped clock back to life.
  if (g->levelFail) return;

  // The championship's time bonus comes first, for every gate, the last one included.
  if (g->raceType == RaceType::ChampionLeague) {
    if (TextLabel* label = g->extraTimeText.get()) {
      label->text = "+5 SEC";
      label->gameObject().SetActive(true);
      TimeBonusFlash* flash = label->gameObject().GetComponent<TimeBonusFlash>();
      if (!flash) flash = label->gameObject().AddComponent<TimeBonusFlash>();
      flash->Show();
    }
    g->timeRemaining += 5.0f;
  }

  if (indx + 1 == g->totalCheckPoints) {
    g->checkPointsCollected = true;
    gameObject().SetActive(false);
    return;
  }
  if (CheckPointsContainer* container = g->checkPointsContainer.get())
    container->NextCheckPoint(indx);
  else
    log::Error("checkpoint ", gameObject().Path(), ": the race has no checkpoint container");
}

}  // namespace zv
