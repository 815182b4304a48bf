// Test helper: the `zorvanta` command line run in-process, with what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/log/log.h"

namespace zv::test {

struct CliRun {
  int code;
  std::string out, err;
};

// Runs `zorvanta ARGS...`; the log is closed afterwards, so the next run opens its own data dir's log.
inline CliRun RunCliWith(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"zorvanta"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  log::SetEchoToStderr(false);
  const int code = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
  log::Close();
  return {code, out.str(), err.str()};
}

}  // namespace zv::test
