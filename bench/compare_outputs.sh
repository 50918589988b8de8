#!/usr/bin/env bash
# Converts the r12 corpus and a set of generated drawings (one with CR LF,
# one without INSERTs in ENTITIES) with one dxf2zrg
# and keeps every ZRG file, exit status and message under OUT, so that two
# builds can be compared byte for byte:
#   bench/compare_outputs.sh build/ref/dxf2zrg build/cmp/before
#   bench/compare_outputs.sh build/release/tools/dxf2zrg build/cmp/after
#   diff -r build/cmp/before build/cmp/after && echo identical
# The conversions run in one fixed directory, so that the paths in messages
# agree; SOURCE_DATE_EPOCH fixes the date texts.
set -euo pipefail
cd "$(dirname "$0")/.."
dxf2zrg=$(realpath "$1")
out=$2
corpus=${CORPUS:-tests/corpus/r12}
gen=${GEN_DXF:-build/bench/bench/gen_dxf}
data=build/bench/data
work=build/cmp/work
mkdir -p "$data" "$work" "$out"
rm -f "$out"/* "$work"/*
export SOURCE_DATE_EPOCH=0

inputs=()
for f in "$corpus"/*; do inputs+=("$f"); done
for drawing in "10 1" "1 2" "1 3 --crlf" "2 4" "2 5 --flat"; do
  set -- $drawing
  name="$data/gen-$1MB-s$2${3:+-${3#--}}.dxf"
  [ -f "$name" ] || "$gen" "$name" "$1" --seed "$2" ${3:-}
  inputs+=("$name")
done

for f in "${inputs[@]}"; do
  base=$(basename "$f")
  cp "$f" "$work/IN.DXF"
  status=0
  "$dxf2zrg" "$work/IN.DXF" "$work/OUT.ZRG" >"$out/$base.stdout" 2>"$out/$base.stderr" || status=$?
  echo "$status" >"$out/$base.status"
  if [ -f "$work/OUT.ZRG" ]; then mv "$work/OUT.ZRG" "$out/$base.zrg"; fi
  ls "$work" | grep -v '^IN.DXF$' >"$out/$base.leftover" || true
  rm -f "$work"/*
done
echo "${#inputs[@]} drawings converted into $out"
