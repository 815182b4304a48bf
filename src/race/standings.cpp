#include "race/standings.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace zv {

// ---------------------------------------------------------------- WaypointsManager

namespace {
// Active descendants in hierarchy order, a parent before its children; an inactive node drops out
// with its subtree.
void CollectActive(const SceneObject& node, std::vector<SceneObject*>& out) {
  for (std::size_t i = 0; i < node.childCount(); ++i) {
    SceneObject* c = node.GetChild(i);
    if (!c->activeSelf() || c->destroyPending()) continue;
    out.push_back(c);
    CollectActive(*c, out);
  }
}
}  // namespace

void WaypointsManager::ResetWaypoints() {
  // The line depends only on the shape of the hierarchy below this object: while no hierarchy has
  // changed anywhere (nearly every frame of a race), the list is still right.
  const std::uint64_t version = SceneObject::HierarchyVersion();
  if (version == collectedAt_ && waypoints.size() == collectedCount_) return;
  collectedAt_ = version;
  // The list is only rewritten when it differs, which spares the references' bookkeeping.
  static thread_local std::vector<SceneObject*> now;
  now.clear();
  CollectActive(gameObject(), now);
  bool same = now.size() == waypoints.size();
  for (std::size_t i = 0; same && i < now.size(); ++i) same = waypoints[i].get() == now[i];
  collectedCount_ = now.size();
  if (same) return;
  waypoints.assign(now.begin(), now.end());
}

void WaypointsManager::OnEnable() {
  instance = this;
  ResetWaypoints();
}

void WaypointsManager::OnDisable() {
  if (instance == this) instance = nullptr;
}

void WaypointsManager::Update() { ResetWaypoints(); }

// ---------------------------------------------------------------- Players

std::string Players::ToString() const { return std::to_string(activeWaypointIndex) + "__" + name; }

// ---------------------------------------------------------------- TrackPoint

void TrackPoint::Start() {
  Scene* scene = gameObject().scene();
  if (!scene) scene = Engine::Current().activeScene();
  if (scene) trackPoint = scene->CreateObject("TrackPoint_" + gameObject().name);
}

void TrackPoint::OnDestroy() {
  if (SceneObject* marker = trackPoint.get()) Engine::Current().Destroy(marker);
}

void TrackPoint::Update() {
  SetPosition();
  SetActiveWaypoint();
}

void TrackPoint::SetPosition() {
  WaypointsManager* line = WaypointsManager::instance;
  if (!line || line->waypoints.empty()) {
    if (!reportedMissingLine_) {
      log::Error("TrackPoint on ", gameObject().name, ": no active \"Rank Waypoints\" line to follow");
      reportedMissingLine_ = true;
    }
    return;
  }
  const auto count = static_cast<std::int32_t>(line->waypoints.size());
  // A waypoint that dropped out can leave the index past the end of a shorter line.
  activeWaypointIndex = std::clamp(activeWaypointIndex, std::int32_t{0}, count - 1);
  PlaceMarker(*line);
  havePosition_ = true;
}

void TrackPoint::PlaceMarker(const WaypointsManager& line) {
  const auto& w = line.waypoints;
  const auto count = static_cast<std::int32_t>(w.size());
  const std::int32_t i = activeWaypointIndex;

  // 1. The segment.
  auto pos = [&](std::int32_t k) { return w[static_cast<std::size_t>(k)] ? w[static_cast<std::size_t>(k)]->position() : Vec3(0.0f); };
  lineStart = pos(i);
  lineEnd = lineStart;
  if (i < count - 1) lineEnd = pos(i + 1);

  // 2. The car projected onto the segment's line.
  const Vec3 seg = lineStart - lineEnd;
  const float len = glm::length(seg);
  Vec3 p(0.0f);
  if (len > 0.0f) {
    const Vec3 d = seg / len;
    p = glm::dot(gameObject().position() - lineStart, d) * d;
  }

  // 3. The marker: clamped to the segment horizontally, the height follows the slope.
  const Vec3 marker(std::clamp(lineStart.x + p.x, std::min(lineStart.x, lineEnd.x), std::max(lineStart.x, lineEnd.x)),
                    lineStart.y + p.y,
                    std::clamp(lineStart.z + p.z, std::min(lineStart.z, lineEnd.z), std::max(lineStart.z, lineEnd.z)));
  if (SceneObject* m = trackPoint.get()) m->SetPosition(marker);
  markerPosition_ = marker;
}

void TrackPoint::SetActiveWaypoint() {
  if (!havePosition_) return;
  havePosition_ = false;
  WaypointsManager* line = WaypointsManager::instance;
  const auto count = static_cast<std::int32_t>(line ? line->waypoints.size() : 0);

  // 4. Measure.
  distanceToEndPoint = glm::distance(lineEnd, markerPosition_);
  distanceToStartPoint = glm::distance(lineStart, markerPosition_);

  // 5. Step, at most one segment a frame.
  const std::int32_t i = activeWaypointIndex;
  if (distanceToEndPoint <= end) {
    if (i < count - 1) ++activeWaypointIndex;
  } else if (distanceToStartPoint <= start && i >= 1) {
    --activeWaypointIndex;
  }
  // After a step the car is measured again on the segment it now reports: a distance from the old
  // segment (0 at its end) would rank it, for one frame, ahead of every car further along the new one.
  if (activeWaypointIndex != i && line) {
    PlaceMarker(*line);
    distanceToEndPoint = glm::distance(lineEnd, markerPosition_);
    distanceToStartPoint = glm::distance(lineStart, markerPosition_);
  }

  // 6. Report: the index and the distance on the same segment.
  if (RankManager* ranks = RankManager::instance) {
    if (rankedBy_.get() != ranks || rankTable_ != ranks->table()) {
      rankSlot_ = ranks->Slot(gameObject().name);
      rankedBy_ = ranks;
      rankTable_ = ranks->table();
    }
    ranks->Report(rankSlot_, activeWaypointIndex, distanceToEndPoint);
  }

  // 7. Development aid.
  if (ShowLine) {
    debugLine.from = gameObject().position();
    debugLine.to = markerPosition_;
    debugLine.frame = Time::frameCount();
  }
}

// ---------------------------------------------------------------- RankManager

namespace {
// Every table a rank manager starts gets a number of its own, so that a car's cached row never
// outlives the table (or the rank manager) it was found in.
std::uint64_t g_rankTables = 0;
}  // namespace

void RankManager::Awake() {
  instance = this;
  table_ = ++g_rankTables;
}

void RankManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void RankManager::Start() {
  players_.clear();
  index_.clear();
  order_.clear();
  reportedIn_.clear();
  shown_.clear();
  roundFrame_ = -1;
  expected_ = reported_ = 0;
  dirty_ = false;
  table_ = ++g_rankTables;
  playerCar_ = nullptr;
  playerScript_ = nullptr;
  playerRow_ = -1;
  int racers = 1;
  if (GameManager* gm = GameManager::instance) racers = gm->totalAiCars + 1;
  if (static_cast<int>(txtRanks.size()) < racers)
    log::Error("RankManager: ", txtRanks.size(), " standings lines for ", racers, " cars");
  for (int n = 0; n < racers && n < static_cast<int>(txtRanks.size()); ++n)
    if (TextLabel* l = txtRanks[static_cast<std::size_t>(n)].get()) l->gameObject().SetActive(true);
}

std::vector<Players> RankManager::Ordered() const {
  std::vector<Players> order = players_;  // first-report order
  std::stable_sort(order.begin(), order.end(),
                   [](const Players& a, const Players& b) { return a.distanceToWaypoint < b.distanceToWaypoint; });
  std::stable_sort(order.begin(), order.end(),
                   [](const Players& a, const Players& b) { return a.activeWaypointIndex > b.activeWaypointIndex; });
  return order;
}

std::size_t RankManager::Slot(const std::string& name) {
  if (auto it = index_.find(name); it != index_.end()) return it->second;
  const std::size_t row = players_.size();
  index_.emplace(name, row);
  Players p;
  p.name = name;
  players_.push_back(std::move(p));
  reportedIn_.push_back(-1);
  return row;
}

void RankManager::Report(std::size_t slot, std::int32_t activeWaypointIndex, float distanceToWaypoint) {
  if (slot >= players_.size()) return;
  Players& p = players_[slot];
  p.activeWaypointIndex = activeWaypointIndex;
  p.distanceToWaypoint = distanceToWaypoint;
  dirty_ = true;
  // The frame's reports are complete once every row that reported the frame before has reported again
  // (a row reporting for the first time adds itself); after that, each further report orders at once.
  const long frame = Time::frameCount();
  if (frame != roundFrame_) {
    roundFrame_ = frame;
    if (reported_ > 0) expected_ = reported_;
    reported_ = 0;
  }
  long& last = reportedIn_[slot];
  if (last < 0) ++expected_;
  if (last != frame) {
    last = frame;
    ++reported_;
  }
  if (reported_ >= expected_) Rank();
}

void RankManager::SetRank(const Players& player) {
  const std::size_t slot = Slot(player.name);
  players_[slot].activeWaypointIndex = player.activeWaypointIndex;
  players_[slot].distanceToWaypoint = player.distanceToWaypoint;
  Rank();
}

void RankManager::LateUpdate() {
  // A car that stopped reporting this frame left its round open.
  if (dirty_) Rank();
}

void RankManager::FindPlayer() {
  SceneObject* car = nullptr;
  if (GameManager* gm = GameManager::instance) car = gm->playerCar_inScene.get();
  if (car == playerCar_.get() && (!car || (playerRow_ >= 0 && playerScript_))) return;
  playerCar_ = car;
  playerScript_ = car ? car->GetComponent<PlayerScript>() : nullptr;
  playerRow_ = -1;
  if (!car) return;
  if (auto it = index_.find(car->name); it != index_.end()) playerRow_ = static_cast<std::ptrdiff_t>(it->second);
}

void RankManager::Rank() {
  dirty_ = false;
  // Leader first: the later segment, then the shorter way to its end, then the earlier first report
  // (the row number). Insertion sort: the order changes little from one frame to the next.
  const auto ahead = [this](std::size_t a, std::size_t b) {
    const Players& pa = players_[a];
    const Players& pb = players_[b];
    if (pa.activeWaypointIndex != pb.activeWaypointIndex) return pa.activeWaypointIndex > pb.activeWaypointIndex;
    if (pa.distanceToWaypoint < pb.distanceToWaypoint) return true;
    if (pb.distanceToWaypoint < pa.distanceToWaypoint) return false;
    return a < b;
  };
  while (order_.size() < players_.size()) order_.push_back(order_.size());
  for (std::size_t i = 1; i < order_.size(); ++i) {
    const std::size_t row = order_[i];
    std::size_t j = i;
    for (; j > 0 && ahead(row, order_[j - 1]); --j) order_[j] = order_[j - 1];
    order_[j] = row;
  }

  shown_.resize(txtRanks.size());
  for (std::size_t k = 0; k < order_.size(); ++k) {
    const std::size_t row = order_[k];
    if (k < txtRanks.size()) {
      TextLabel* l = txtRanks[k].get();
      if (l && (shown_[k].label != l || shown_[k].row != row)) {
        l->text = std::to_string(k + 1) + " . " + players_[row].name;
        shown_[k] = {l, row};
      }
    } else if (!reportedShortPanel_) {
      log::Error("RankManager: no standings line for place ", k + 1, " (", players_[row].name, ")");
      reportedShortPanel_ = true;
    }
  }

  FindPlayer();
  if (playerRow_ >= 0)
    if (PlayerScript* ps = playerScript_.get())
      for (std::size_t k = 0; k < order_.size(); ++k)
        if (order_[k] == static_cast<std::size_t>(playerRow_)) {
          ps->position = static_cast<int>(k) + 1;
          break;
        }
}

}  // namespace zv
