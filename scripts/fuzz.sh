#!/usr/bin/env bash
# A short fuzz run of the converter: builds the fuzz preset (clang) and runs
# the fuzz target on a copy of the seed corpus.
#   scripts/fuzz.sh [SECONDS] [WORKERS]     (default: 180 seconds, 4 workers)
# New crashers land in build/fuzz/artifacts/; the run fails if there are any.
# Save a crasher under fuzz/crashers/ to make it part of the replay test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-180}"
workers="${2:-4}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ not found, no fuzz run" >&2
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target convert_fuzzer ${DZ_JOBS:+-j "$DZ_JOBS"}

work=build/fuzz/work
artifacts=build/fuzz/artifacts
mkdir -p "$work/corpus" "$artifacts"
# Seeds: the hand-made fixtures and the R12 drawings of the test corpus that
# fit within -max_len.
cp -n fuzz/corpus/*.dxf "$work/corpus/"
find tests/corpus/r12 -name '*.dxf' -size -16385c -exec cp -n {} "$work/corpus/" \;

status=0
build/fuzz/fuzz/convert_fuzzer "$work/corpus" \
  -dict=fuzz/dxf.dict -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -fork="$workers" -ignore_crashes=0 -max_total_time="$seconds" \
  -artifact_prefix="$artifacts/" -print_final_stats=1 2>&1 | tail -n 25 || status=$?

if compgen -G "$artifacts/crash-*" >/dev/null || compgen -G "$artifacts/timeout-*" >/dev/null ||
   compgen -G "$artifacts/leak-*" >/dev/null || compgen -G "$artifacts/oom-*" >/dev/null; then
  echo "fuzz.sh: new findings in $artifacts" >&2
  exit 1
fi
exit "$status"
