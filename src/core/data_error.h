// A fault in a data file, in the one style every loader reports (cars, tracks, the ads configuration):
//
//   <file>: <field>: <problem>       data/cars.json: player[2].price: must be a whole number of at least 0
//   <file>: <problem>                data/tracks/oval.json: not valid JSON: ...   (the file as a whole)
//
// The field is a path into the document ("points[3]", "scenery.count", "nos[1].at"). Loaders throw it;
// whoever loads for the game catches it, logs the message and carries on with what it has (a plain
// oval for a track, no templates for the cars), so a damaged file never stops the game.
//
// Every loader refuses unknown fields by name: a typo in a tuning, placement or track field must not
// pass unseen.
#pragma once

#include <stdexcept>
#include <string>

namespace zv {

struct DataError : std::runtime_error {
  DataError(std::string inFile, std::string inField, std::string what)
      : std::runtime_error(Message(inFile, inField, what)),
        file(std::move(inFile)),
        field(std::move(inField)),
        problem(std::move(what)) {}
  // A message already in this style (a fault passed on from a reader that formats its own).
  explicit DataError(const std::string& message) : std::runtime_error(message), problem(message) {}

  std::string file;     // "" when the reader does not know it (the asset loader adds it)
  std::string field;    // "" for the file as a whole
  std::string problem;

  static std::string Message(const std::string& file, const std::string& field, const std::string& problem) {
    std::string m = file;
    if (!field.empty()) m += (m.empty() ? "" : ": ") + field;
    return m + (m.empty() ? "" : ": ") + problem;
  }
};

}  // namespace zv
