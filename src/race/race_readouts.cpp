/*
 * Turns the live race state into what the driving screen shows, without writing anything back to
 * the race. The free functions derive the next gate and the gate count from which gates are still
 * active, and GateReadout builds its texts on them. StandingsHighlight finds the player's line by
 * matching the text already written in the standings, so it depends on that text's format. The
 * readouts look up the race controller again each frame and cope with its absence.
 */
#include "race/race_readouts.h"

#include <cmath>

#include "platform/vehicle/vehicle.h"
#include "race/checkpoints.h"
#include "race/game_manager.h"
#include "race/standings.h"

namespace zv {

namespace {

// SetActive is called only on a real change, so calling this every frame is cheap.
void Show(const Ref<TextLabel>& l, bool on) {
  if (TextLabel* p = l.get())
    if (p->gameObject().activeSelf() != on) p->gameObject().SetActive(on);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool RunsGates(const GameManager& gm) {
  return gm.raceType == RaceType::CheckPoint || gm.raceType == RaceType::ChampionLeague;
}

SceneObject* NextGate(const GameManager& gm) {
  if (!RunsGates(gm) || gm.checkPointsCollected) return nullptr;
  const CheckPointsContainer* c = gm.checkPointsContainer.get();
  if (!c || !c->gameObject().activeInHierarchy()) return nullptr;
  // List order decides: the first gate still active is the next one, so taken gates must be
  // inactive.
  for (const auto& gate : c->c_Points)
    if (CheckPoint* g = gate.get(); g && g->gameObject().activeSelf()) return &g->gameObject();
  return nullptr;
}

// The next gate's own index serves as the count: with gate index 2 waiting, 2 are taken. This
// holds only while indexes start at 0 and follow the list order.
int GatesTaken(const GameManager& gm) {
  if (gm.checkPointsCollected) return gm.totalCheckPoints;
  if (SceneObject* next = NextGate(gm))
    if (const CheckPoint* g = next->GetComponent<CheckPoint>()) return g->indx;
  return 0;
}

// Inner anchors are fractions of the outer rectangle, whose own offsets are shared out by the same
// fractions. With outer anchors 0.2 to 0.6 and an inner minimum of 0.5, the result is 0.4; outer
// offsets 10 and -10 add 10 + 0.5 * -20 = 0 there.
UiRect ComposeRect(const UiRect& o, const UiRect& i) {
  UiRect r;
  const Vec2 span = o.anchorMax - o.anchorMin, offSpan = o.offsetMax - o.offsetMin;
  r.anchorMin = o.anchorMin + i.anchorMin * span;
  r.anchorMax = o.anchorMin + i.anchorMax * span;
  r.offsetMin = o.offsetMin + i.anchorMin * offSpan + i.offsetMin;
  r.offsetMax = o.offsetMin + i.anchorMax * offSpan + i.offsetMax;
  return r;
}

// ------------------------------------------------------------------------------- standings row

bool StandingsHighlight::Attach() {
  RankManager* rm = RankManager::instance;
  // Returning false leaves the line list empty, so LateUpdate tries again next frame until the
  // standings exist.
  if (!rm || rm->txtRanks.empty() || !rm->txtRanks[0]) return false;
  lines_ = rm->txtRanks;
  own_.clear();
  // A missing line still gets an entry, which keeps the colours and lines on the same indexes.
  for (const auto& l : lines_) own_.push_back(l ? l->color : Color::White());
  // The bar goes on the lines' parent, right after its own look, so that it paints under the lines. A
  // parent without a look of its own is a plain group; an Image there would become its rectangle.
  SceneObject* panel = lines_[0]->gameObject().parent();
  if (panel && panel->GetComponent<Widget>()) {
    auto* bar = panel->AddComponent<Image>();
    bar->color = barColor;
    bar->sprite = "button";
    bar->raycastTarget = false;
    bar->SetEnabled(false);
    bar_ = bar;
  }
  return true;
}

void StandingsHighlight::LateUpdate() {
  if (lines_.empty() && !Attach()) return;
  const GameManager* gm = GameManager::instance;
  const SceneObject* car = gm ? gm->playerCar_inScene.get() : nullptr;
  row_ = -1;
  if (car) {
    // The separator is part of the match: without it, a car named "Car" would also match the line
    // "2 . RedCar".
    const std::string tail = " . " + car->name;
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (TextLabel* l = lines_[i].get(); l && l->gameObject().activeInHierarchy() && EndsWith(l->text, tail)) {
        row_ = static_cast<int>(i);
        break;
      }
  }
  // Each line is recoloured every frame, so the row the player has just left gets its own colour
  // back.
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (TextLabel* l = lines_[i].get()) l->color = static_cast<int>(i) == row_ ? rowColor : own_[i];
  if (Image* bar = bar_.get()) {
    bar->SetEnabled(row_ >= 0);
    if (row_ >= 0) {
      const SceneObject* panel = &bar->gameObject();
      const Widget* look = panel->GetComponent<Widget>();
      UiRect line = lines_[static_cast<std::size_t>(row_)]->rect;
      // A little wider than the text's box, reaching the panel's left edge.
      line.offsetMin += Vec2(-8.0f, 2.0f);
      line.offsetMax += Vec2(4.0f, -2.0f);
      // The line's rectangle is relative to the panel, but the bar sits on the panel object
      // itself, so it has to be expressed in the panel's parent.
      bar->rect = look ? ComposeRect(look->rect, line) : line;
    }
  }
}

// ------------------------------------------------------------------------------- speed

void SpeedReadout::LateUpdate() {
  TextLabel* l = label.get();
  const GameManager* gm = GameManager::instance;
  if (!l || !gm || !gm->playerCar_inScene) return;
  const VehicleController* vc = gm->playerCar_inScene->GetComponent<VehicleController>();
  // The sign is dropped, so reversing also reads as a positive speed.
  const float kmh = vc ? std::abs(vc->speed) : 0.0f;
  const int shown = static_cast<int>(std::lround(kmh));
  if (shown == shownKmh_ && l->text == shownText_) return;
  l->text = std::to_string(shown) + " km/h";
  shownKmh_ = shown;
  shownText_ = l->text;
}

// ------------------------------------------------------------------------------- gates

std::string GateReadout::ArrowText(float bearing, float metres) {
  // The down arrow remains for bearings beyond 150 degrees to either side; exactly 30 still points
  // up and exactly 150 points right.
  const char* glyph = "↓";
  if (std::abs(bearing) <= 30.0f) glyph = "↑";
  else if (bearing > 30.0f && bearing <= 150.0f) glyph = "→";
  else if (bearing < -30.0f && bearing >= -150.0f) glyph = "←";
  return std::string(glyph) + " " + std::to_string(static_cast<int>(std::lround(std::max(metres, 0.0f)))) + " m";
}

void GateReadout::LateUpdate() {
  const GameManager* gm = GameManager::instance;
  const bool gates = gm && RunsGates(*gm);
  // Runs before the early return, so both labels are hidden when there is no race controller or
  // the race has no gates.
  Show(count, gates);
  if (!gates) {
    Show(arrow, false);
    return;
  }
  if (TextLabel* c = count.get())
    c->text = "GATES " + std::to_string(GatesTaken(*gm)) + " / " + std::to_string(gm->totalCheckPoints);
  const SceneObject* next = NextGate(*gm);
  const SceneObject* car = gm->playerCar_inScene.get();
  Show(arrow, next && car);
  TextLabel* a = arrow.get();
  if (!a || !next || !car) return;
  // With x passed before z, atan2 measures from +z: a gate straight toward +x gives 90 degrees.
  const Vec3 to = next->position() - car->position();
  // Bearing on the ground: the car's heading to the gate's, ignoring hills.
  const float bearing = DeltaAngleDeg(HeadingDeg(car->rotation()), std::atan2(to.x, to.z) * 57.2957795f);
  // Distance is horizontal too: 30 m along x and 40 m along z read 50 m at any height difference.
  a->text = ArrowText(bearing, std::sqrt(to.x * to.x + to.z * to.z));
}

}  // namespace zv
