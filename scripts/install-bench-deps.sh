#!/usr/bin/env bash
# Installs the Debian packages that only the benchmarks need: the two peer DXF
# readers, the resident-set measurement, pinning and the instruction counter.
# CI does not build the benchmarks and does not run this.
set -euo pipefail
packages=(
  libdxflib-dev libdime-dev pkg-config libbenchmark-dev
  time util-linux valgrind python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
