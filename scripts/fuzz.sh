#!/usr/bin/env bash
# A short fuzz run: builds the fuzz preset (clang) and runs a fuzz target on
# a copy of its seed corpus.
#   scripts/fuzz.sh [SECONDS] [WORKERS] [TARGET]
# (default: 180 seconds, 4 workers, target "convert"; target "zrg" fuzzes
# the ZRG reader, checker and renderer). New crashers land in
# build/fuzz/artifacts/; the run fails if there are any. Save a crasher under
# fuzz/crashers/ (zrg: fuzz/zrg_crashers/) to make it part of the replay test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-180}"
workers="${2:-4}"
target="${3:-convert}"
case "$target" in
  convert) fuzzer=convert_fuzzer seeds=fuzz/corpus options=(-dict=fuzz/dxf.dict -max_len=16384) ;;
  zrg) fuzzer=zrg_fuzzer seeds=fuzz/zrg_corpus options=(-max_len=65536)
    # Fontconfig keeps its caches for the life of the process.
    export LSAN_OPTIONS="suppressions=$PWD/tests/shell/lsan.supp:print_suppressions=0" ;;
  *) echo "fuzz.sh: unknown target $target (convert, zrg)" >&2; exit 2 ;;
esac

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ not found, no fuzz run" >&2
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$fuzzer" ${DZ_JOBS:+-j "$DZ_JOBS"}

work=build/fuzz/work-$target
artifacts=build/fuzz/artifacts
mkdir -p "$work/corpus" "$artifacts"
# Seeds: the target's own seeds, and for the converter also the R12 drawings
# of the test corpus that fit within -max_len.
find "$seeds" -maxdepth 1 -type f ! -name '.*' ! -name '*.tsv' ! -name '*.md' -exec cp -n {} "$work/corpus/" \;
if [ "$target" = convert ]; then
  find tests/corpus/r12 -name '*.dxf' -size -16385c -exec cp -n {} "$work/corpus/" \;
fi

status=0
build/fuzz/fuzz/"$fuzzer" "$work/corpus" \
  "${options[@]}" -timeout=10 -rss_limit_mb=2048 \
  -fork="$workers" -ignore_crashes=0 -max_total_time="$seconds" \
  -artifact_prefix="$artifacts/" -print_final_stats=1 2>&1 | tail -n 25 || status=$?

if compgen -G "$artifacts/crash-*" >/dev/null || compgen -G "$artifacts/timeout-*" >/dev/null ||
   compgen -G "$artifacts/leak-*" >/dev/null || compgen -G "$artifacts/oom-*" >/dev/null; then
  echo "fuzz.sh: new findings in $artifacts" >&2
  exit 1
fi
exit "$status"
