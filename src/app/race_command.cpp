#include <ostream>

#include "app/commands.h"

namespace zv {

// Filled in once the race session lands.
int RunRaceCommand(const RaceRequest& /*r*/, std::ostream& /*out*/, std::ostream& err) {
  err << "zorvanta: race is not available in this build yet\n";
  return 1;
}

}  // namespace zv
