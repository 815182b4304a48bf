// Live race standings: the progress line of the active track, every car's marker on it, and the one
// rank manager that orders the cars and writes the standings panel.
//
// Each frame every car's TrackPoint projects the car onto its current segment of the progress line,
// steps forward (or back) a segment when the marker reaches the segment's end (or start), measures the
// car again on the segment it stepped to, and reports a Players record to RankManager::instance, which re-sorts all cars and rewrites the panel. The standings
// are for display; the finishing order is counted by the finish line.
//
// Lifetime: per race (gone with the scene).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

// The progress line of one track: its object's active descendants, in hierarchy order. Lives on each
// level object's "Rank Waypoints" child. Only the active level's manager is `instance`: it registers when
// it becomes active (level objects stay inactive except the one being raced) and leaves when it goes.
class WaypointsManager : public Component {
  ZV_COMPONENT(WaypointsManager)
 public:
  static inline WaypointsManager* instance = nullptr;

  std::vector<Ref<SceneObject>> waypoints;

  // Rebuilds `waypoints` from the active descendants of this object (depth first, parents before
  // children, siblings in order), leaving out this object itself. Also run every frame.
  void ResetWaypoints();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

// One car's progress report.
struct Players {
  std::string name;              // the car's race name ("Player 3")
  std::int32_t activeWaypointIndex = 0;
  float distanceToWaypoint = 0;  // marker to the end of the current segment

  const std::string& GetName() const { return name; }
  void SetName(std::string n) { name = std::move(n); }
  std::int32_t GetActiveWaypointIndex() const { return activeWaypointIndex; }
  void SetActiveWaypointIndex(std::int32_t i) { activeWaypointIndex = i; }
  float GetDistanceToWaypoint() const { return distanceToWaypoint; }
  void SetDistanceToWaypoint(float d) { distanceToWaypoint = d; }

  // "<index>__<name>", for diagnostics.
  std::string ToString() const;
};

// A car's marker on the progress line; one on the root object of every car.
class TrackPoint : public Component {
  ZV_COMPONENT(TrackPoint)
 public:
  bool ShowLine = false;          // draw the car-to-marker line each frame (development aid)
  Ref<SceneObject> trackPoint;    // the marker, "TrackPoint_<race name>", created at start
  std::int32_t activeWaypointIndex = 0;
  Vec3 lineStart{0.0f};
  Vec3 lineEnd{0.0f};
  float distanceToEndPoint = 0;
  float distanceToStartPoint = 0;
  float start = 0.1f;  // stepping-back threshold, metres
  float end = 0.1f;    // advancing threshold, metres

  // The debug line of the last frame with ShowLine set, for a painter that draws such lines.
  struct DebugLine {
    Vec3 from{0.0f}, to{0.0f};
    Color color{1, 0, 1, 1};  // magenta
    long frame = -1;
  } debugLine;

  // The two steps of the per-frame update, in this order: segment, projection and marker; then
  // measuring, stepping and reporting.
  void SetPosition();
  void SetActiveWaypoint();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Segment, projection and marker for the current index.
  void PlaceMarker(const WaypointsManager& line);
  Vec3 markerPosition_{0.0f};
  bool havePosition_ = false;  // SetPosition placed the marker this frame
  bool reportedMissingLine_ = false;
};

// Orders all cars by progress and writes one standings line per car ("1 . Player 3").
class RankManager : public Component {
  ZV_COMPONENT(RankManager)
 public:
  static inline RankManager* instance = nullptr;

  std::vector<Ref<TextLabel>> txtRanks;  // the panel's lines, top line first

  // Stores one car's latest report and rewrites the whole panel; also writes the player's place into
  // the player car's PlayerScript::position.
  void SetRank(const Players& player);

  // The latest report of every car, in the order the names first reported (the tie-break order).
  const std::vector<Players>& players() const { return players_; }
  // The current order, leader first.
  std::vector<Players> Ordered() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::vector<Players> players_;
  std::unordered_map<std::string, std::size_t> index_;
  bool reportedShortPanel_ = false;
};

}  // namespace zv
