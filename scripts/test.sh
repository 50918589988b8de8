#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: the release build and the
# build with address and undefined-behaviour sanitizers (or only the presets
# named on the command line). DZ_JOBS=N limits the build and the tests to N
# jobs at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(release asan)
for preset in "${presets[@]}"; do
  echo "== $preset"
  # DZ_WERROR=ON in the environment (CI) makes every warning an error.
  cmake --preset "$preset" ${DZ_WERROR:+-DDZ_WERROR="$DZ_WERROR"} >/dev/null
  cmake --build --preset "$preset" ${DZ_JOBS:+-j "$DZ_JOBS"}
  ctest --preset "$preset" ${DZ_JOBS:+-j "$DZ_JOBS"}
done
