#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools need,
# and any further packages named on the command line.
set -euo pipefail
packages=(
  build-essential cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  libx11-dev libcairo2-dev libfontconfig1-dev xvfb xauth xdotool fonts-dejavu-core x11-apps
  poppler-utils libxml2-dev librsvg2-bin
  openbox x11-utils  # the end-to-end test: a window manager, xprop and xwininfo
  openssh-server openssh-client parallel rsync python3  # the batch recipe's test
  "$@"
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
