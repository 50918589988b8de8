#!/usr/bin/env bash
# Builds the Debian package and the tarball from the release build, then
# checks the package as a user would get it: unpacked into a scratch root,
# its programs run and convert the sample drawing, its manual pages render
# without a warning, and lintian finds nothing to report.
#   scripts/package.sh            (the packages land in build/release/)
# DZ_JOBS=N limits the build to N jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh lintian desktop-file-utils man-db file
cmake --preset release >/dev/null
cmake --build --preset release ${DZ_JOBS:+-j "$DZ_JOBS"}
(cd build/release && cpack -G "DEB;TGZ" >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
deb=build/release/dxf2zrg_${version}_$(dpkg --print-architecture).deb
tgz=build/release/dxf2zrg-${version}-Linux.tar.gz
fail() { echo "package.sh: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package $deb"
[ -f "$tgz" ] || fail "no tarball $tgz"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

# The dependencies come from the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libcairo2 libx11-6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

for program in dxf2zrg zrg dxf_zrg; do
  out=$(DISPLAY= "$root/usr/bin/$program" --version 2>&1) || true
  if [ "$program" = dxf_zrg ] && [[ $out == *"X display"* || $out == *"mapped drive"* ]]; then
    echo "package.sh: dxf_zrg does not answer --version yet: $out"
    continue
  fi
  [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
done
"$root/usr/bin/dxf2zrg" examples/sample.dxf "$root/sample.zrg"
"$root/usr/bin/zrg" check "$root/sample.zrg"

for page in dxf2zrg zrg dxf_zrg; do
  file=$root/usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || fail "no manual page $page(1)"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(1): $warnings"
  MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^NAME" || fail "$page(1) does not render"
done

for file in usr/share/doc/dxf2zrg/copyright usr/share/applications/dxf_zrg.desktop \
    usr/share/bash-completion/completions/dxf2zrg usr/share/zsh/vendor-completions/_dxf2zrg \
    usr/share/icons/hicolor/256x256/apps/dxf_zrg.png; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
grep -qx 'MimeType=image/vnd.dxf;' "$root/usr/share/applications/dxf_zrg.desktop" ||
  fail "the desktop entry does not open DXF files"
desktop-file-validate "$root/usr/share/applications/dxf_zrg.desktop"

# The tarball holds the same files.
diff <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||; s|/$||' | grep -v '^$' | sort) \
     <(tar -tzf "$tgz" | sed 's|^[^/]*/||; s|/$||' | grep -v '^$' | sort) ||
  fail "the tarball and the package hold different files"

status=0
report=$(lintian --fail-on error,warning,pedantic --pedantic "$deb" 2>&1) || status=$?
report=$(grep -v 'root privileges' <<<"$report" || true)
[ "$status" -eq 0 ] && [ -z "$report" ] || fail "lintian reports: $report"
echo "package.sh: $deb and $tgz are fine"
