// zrg: inspects and checks ZRG files.
#include <cstdio>
#include <exception>

#include "tools/zrg/cli.h"

int main(int argc, char** argv) {
  try {
    return dz::RunZrg(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zrg: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zrg: internal error\n");
  }
  return 3;
}
