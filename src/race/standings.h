// Live race standings: the progress line of the active track, every car's marker on it, and the one
// rank manager that orders the cars and writes the standings panel.
//
// Each frame every car's TrackPoint projects the car onto its current segment of the progress line,
// steps forward (or back) a segment when the marker reaches the segment's end (or start), measures the
// car again on the segment it stepped to, and reports its progress to RankManager::instance. Once every
// car has reported in a frame, the rank manager orders them and rewrites the panel lines whose car
// changed. The standings are for display; the finishing order is counted by the finish line.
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

class PlayerScript;
class RankManager;

// The progress line of one track: its object's active descendants, in hierarchy order. Lives on each
// level object's "Rank Waypoints" child. Only the active level's manager is `instance`: it registers when
// it becomes active (level objects stay inactive except the one being raced) and leaves when it goes.
class WaypointsManager : public Component {
  ZV_COMPONENT(WaypointsManager)
 public:
  static inline WaypointsManager* instance = nullptr;

  std::vector<Ref<SceneObject>> waypoints;

  // Rebuilds `waypoints` from the active descendants of this object (depth first, parents before
  // children, siblings in order), leaving out this object itself. Also run every frame, where it works
  // the list out again only after some hierarchy has changed (SceneObject::HierarchyVersion).
  void ResetWaypoints();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  std::uint64_t collectedAt_ = 0;  // SceneObject::HierarchyVersion() when the list was last worked out
  std::size_t collectedCount_ = 0;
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
  // This car's row in the rank manager's table, looked up by name once per rank manager and table.
  Ref<RankManager> rankedBy_;
  std::uint64_t rankTable_ = 0;
  std::size_t rankSlot_ = 0;
};

// Orders all cars by progress and writes one standings line per car ("1 . Player 3").
//
// The cars' TrackPoints report through Slot() and Report(): a car's row is found by name once, and the
// cars are ordered once a frame, when the last of the cars that reported the frame before has reported
// (a car that stops reporting is caught up in LateUpdate). The order is kept from frame to frame, so
// ordering the nearly sorted field costs little, and a panel line is rewritten only when another car
// moves onto it. Nothing reads the panel or the player's place between two cars' reports: the HUD
// reads them after every car has reported (LateUpdate) and the race's callers after the frame.
class RankManager : public Component {
  ZV_COMPONENT(RankManager)
 public:
  static inline RankManager* instance = nullptr;

  std::vector<Ref<TextLabel>> txtRanks;  // the panel's lines, top line first

  // Stores one car's latest report and brings the panel up to date at once; also writes the player's
  // place into the player car's PlayerScript::position.
  void SetRank(const Players& player);

  // The per-frame path of the cars. Slot() finds (or adds at the end of the tie-break order) the row of
  // a car by its race name; Report() stores that row's latest progress and orders the field when the
  // frame's reports are complete. A slot stays valid while table() is unchanged (Start clears the table).
  std::size_t Slot(const std::string& name);
  void Report(std::size_t slot, std::int32_t activeWaypointIndex, float distanceToWaypoint);
  std::uint64_t table() const { return table_; }

  // The latest report of every car, in the order the names first reported (the tie-break order).
  const std::vector<Players>& players() const { return players_; }
  // The current order, leader first.
  std::vector<Players> Ordered() const;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // Orders the rows (order_), rewrites the lines whose car changed and the player's place.
  void Rank();
  void FindPlayer();

  std::vector<Players> players_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::size_t> order_;  // rows, leader first, as last ordered
  std::vector<long> reportedIn_;    // per row: the frame of its last report (-1: none yet)
  // Which row each panel line shows, with the label it was written to (a line is rewritten when either
  // changes).
  struct Shown {
    const TextLabel* label = nullptr;
    std::size_t row = 0;
  };
  std::vector<Shown> shown_;
  long roundFrame_ = -1;     // the frame whose reports are being counted
  std::size_t expected_ = 0;  // rows that reported in the frame before (and new ones since)
  std::size_t reported_ = 0;  // rows that have reported in roundFrame_
  bool dirty_ = false;       // a report came in since the last ordering
  std::uint64_t table_ = 0;
  // The player's car, its row and its PlayerScript, found again when the car changes or joins.
  Ref<SceneObject> playerCar_;
  Ref<PlayerScript> playerScript_;
  std::ptrdiff_t playerRow_ = -1;
  bool reportedShortPanel_ = false;
};

}  // namespace zv
