// dxf2zrg: converts DXF drawings into ZRG files from the command line.
#include <cstdio>
#include <exception>

#include "tools/dxf2zrg/cli.h"

int main(int argc, char** argv) {
  try {
    return dz::RunDxf2Zrg(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dxf2zrg: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "dxf2zrg: internal error\n");
  }
  return 3;
}
