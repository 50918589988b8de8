#!/usr/bin/env bash
# Throughput of the batch recipe (scripts/batch/convert-over-ssh.sh) on this
# machine: 1, 2 and 4 stand-in SSH hosts (tests/batch/loopback_hosts.sh) with
# 1, 2 and 4 jobs each, against dxf2zrg -j N converting the same files
# locally, and the time an SSH job adds to each file. The hosts share this
# machine's cores, so the ratio to the local run at the same concurrency is
# what tells the cost of the distribution. Prints Markdown tables.
#
#   bench/batch_ssh.sh [DXF2ZRG] [GEN_DXF] [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dxf2zrg=$(realpath "${1:-build/release/tools/dxf2zrg}")
gen_dxf=$(realpath "${2:-build/release/tests/dz_gen_dxf}")
files=${3:-120}
hosts_sh="$repo/tests/batch/loopback_hosts.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/dz-bench-batch.XXXXXX")
trap 'bash "$hosts_sh" stop "$work/hosts" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000

mkdir -p "$work/src/d"
cd "$work/src"
for ((n = 1; n <= files; n++)); do "$gen_dxf" "d/p$n.dxf" 0.32 --seed "$n"; done
ls d/*.dxf >list
bytes=$(cat d/*.dxf | wc -c)
bash "$hosts_sh" start "$work/hosts" 4 >/dev/null

now() { date +%s.%N; }
clean() { rm -f d/*.ZRG "$work"/*.jsonl "$work"/*.tsv; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

declare -A local_s
for j in 1 2 4 8 16; do
  clean
  t0=$(now)
  "$dxf2zrg" -q -j "$j" --files-from list
  local_s[$j]=$(elapsed "$t0" "$(now)")
done

# One dxf2zrg process per file, as the SSH jobs run it, without SSH.
clean
t0=$(now)
parallel -j 4 -a list "$dxf2zrg -q {} {.}.ZRG"
per_process4=$(elapsed "$t0" "$(now)")

run_ssh() {  # HOSTS JOBS [--shared] [CONFIG]
  local h=$1 j=$2 shared=${3:-} config=${4:-$work/hosts/ssh_config}
  head -"$h" "$work/hosts/hosts" | sed "s|^|$j/|" >"$work/slots"
  clean
  local t0
  t0=$(now)
  bash "$repo/scripts/batch/convert-over-ssh.sh" $shared --hosts "$work/slots" --ssh "ssh -F $config" \
    --dxf2zrg "$dxf2zrg" --report "$work/r.jsonl" --joblog "$work/j.tsv" list 2>/dev/null
  elapsed "$t0" "$(now)"
}

echo "$files drawings of $((bytes / files / 1024)) KiB ($((bytes / 1048576)) MiB in all)," \
  "$(nproc) cores; local dxf2zrg -j 1: ${local_s[1]} s, one process per file (GNU parallel -j 4): $per_process4 s"
echo
echo "| hosts × jobs | concurrency | seconds | files/s | local -j N (s) | time / local |"
echo "|---|---:|---:|---:|---:|---:|"
declare -A ssh_s
for h in 1 2 4; do
  for j in 1 2 4; do
    n=$((h * j))
    s=$(run_ssh "$h" "$j")
    ssh_s[$h.$j]=$s
    awk -v h="$h" -v j="$j" -v n="$n" -v s="$s" -v f="$files" -v l="${local_s[$n]}" \
      'BEGIN { printf "| %d × %d | %d | %.2f | %.1f | %.2f | %.1f |\n", h, j, n, s, f / s, l, s / l }'
  done
done
s_shared=$(run_ssh 4 2 --shared)
awk -v s="$s_shared" -v f="$files" -v l="${local_s[8]}" \
  'BEGIN { printf "| 4 × 2, shared file system | 8 | %.2f | %.1f | %.2f | %.1f |\n", s, f / s, l, s / l }'

# Without connection sharing every job opens its SSH connections anew.
grep -v -E '^  Control(Master|Path|Persist)' "$work/hosts/ssh_config" >"$work/ssh_config.plain"
s_plain=$(run_ssh 1 1 "" "$work/ssh_config.plain")
echo
echo "| one host, one job | seconds per file | SSH's share per file |"
echo "|---|---:|---:|"
for row in "connection shared (ControlMaster):${ssh_s[1.1]}" "a connection per ssh call:$s_plain"; do
  label=${row%%:*} s=${row##*:}
  awk -v label="$label" -v s="$s" -v f="$files" -v l="${local_s[1]}" \
    'BEGIN { printf "| %s | %.3f | %.3f |\n", label, s / f, (s - l) / f }'
done
