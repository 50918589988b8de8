#!/usr/bin/env bash
# Installs the Debian packages that only the benchmarks need, besides those of
# the build: the two peer DXF readers, the resident-set measurement, pinning
# and the instruction counter. CI does not build the benchmarks.
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" \
  libdxflib-dev libdime-dev pkg-config libbenchmark-dev time util-linux valgrind python3
