#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/window_module.h"

int main(int argc, char** argv) {
  zv::SetPlayFunction(&zv::PlayInWindow);  // the window is loaded only when a window is opened
  return zv::RunCli(argc, argv, std::cout, std::cerr);
}
