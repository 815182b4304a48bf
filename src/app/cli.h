// The `zorvanta` command line: parsing and the headless commands.
#pragma once

#include <iosfwd>

namespace zv {

// Runs the command line; returns the process exit code (0 ok, 1 failure, 2 wrong usage).
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

const char* UsageText();

}  // namespace zv
