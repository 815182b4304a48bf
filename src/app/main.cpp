#include <iostream>

#include "app/cli.h"

int main(int argc, char** argv) { return zv::RunCli(argc, argv, std::cout, std::cerr); }
