// The names of scene objects that one file makes and another finds by name, in one place. They are plain
// C strings, so that they pass as the std::string an object is created with and the std::string_view it
// is found by.
#pragma once

#include <array>

namespace zv::names {

// The children of every level object, as the track builder makes them (content/track_builder.h says
// what each holds) and as the spawner, the race rules, the standings and the headless race find them.
inline constexpr const char* kRoad = "Road";                      // TrackShape
inline constexpr const char* kWaypoints = "Waypoints Container";  // WaypointPath: the AI line
inline constexpr const char* kSpawnPoints = "Transforms";         // the grid, AI slots first
inline constexpr const char* kRankWaypoints = "Rank Waypoints";   // the standings line
inline constexpr const char* kCheckPoints = "CheckPoints";        // one child per gate
inline constexpr const char* kFinishLine = "Finish Line";         // trigger box, FinishScript

// The win panel's results table (made with the race screen, filled by the race rules).
inline constexpr const char* kResults = "Results";
// The consent scene's click: an AudioSource the boot components play.
inline constexpr const char* kClickSound = "ClickSound";

// A car's identity: the name of the first child of its template. The player's car is "Player"; the
// five AI cars are these, in the order of the race controller's AI templates (car_AI) and of the AI
// list in data/cars.json. The finish line looks a car's row up by it.
inline constexpr const char* kPlayerIdentity = "Player";
inline constexpr std::array<const char*, 5> kAiCarIdentities = {"Lamborghini", "Maclaren", "Mustang", "Nissan",
                                                                "Nissan turbo"};

}  // namespace zv::names
