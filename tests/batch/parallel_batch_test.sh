#!/usr/bin/env bash
# The batch recipe of scripts/batch/, run for real with GNU parallel on 200
# generated drawings (some of which fail), every output compared byte for
# byte with a conversion of the same drawing on its own.
#
#   parallel_batch_test.sh local DXF2ZRG GEN_DXF
#       many dxf2zrg processes at once on this machine, one report file
#   parallel_batch_test.sh ssh DXF2ZRG GEN_DXF
#       four stand-in SSH hosts on 127.0.0.2-5 (tests/batch/loopback_hosts.sh):
#       the form without a shared file system, with one host killed in the
#       middle of the batch, then the shared-file-system form
#
# Exit status 77 (skipped) when GNU parallel is missing, or for "ssh" when
# no sshd can be started here.
set -euo pipefail

mode=$1
dxf2zrg=$(realpath "$2")
gen_dxf=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../scripts/batch" && pwd)
hosts_sh="$here/loopback_hosts.sh"

for tool in parallel rsync python3; do
  command -v "$tool" >/dev/null ||
    { echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dz-batch-test.XXXXXX")
background=""
cleanup() {
  [ -z "$background" ] || bash "$hosts_sh" tree "$background"
  [ ! -d "$work/hosts" ] || bash "$hosts_sh" stop "$work/hosts"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() { echo "FAILED: $*" >&2; exit 1; }
export SOURCE_DATE_EPOCH=1700000000

# 200 drawings in two directories: full drawings with blocks, plain LINEs,
# INSERTs of one block; one in ten cut short, one in ten with a value that
# is no number, one in ten with a section the reader does not know.
mkdir -p "$work/ctl/plans/a" "$work/ctl/plans/b"
cd "$work/ctl"
: >list
for ((n = 1; n <= 200; n++)); do
  dir="plans/a"
  ((n % 2)) || dir="plans/b"
  name="$dir/p$n.dxf"
  [ "$n" -ne 7 ] || name="$dir/p 7.dxf"  # a blank in the name
  case $((n % 4)) in
    0 | 1) "$gen_dxf" "$name" 0.32 --seed "$n" ;;
    2) "$gen_dxf" "$name" --lines $((20 + n)) ;;
    3) "$gen_dxf" "$name" --inserts $((5 + n)) ;;
  esac
  printf '%s\n' "$name" >>list
done
python3 - <<'PY'
import os
for n, name in enumerate(open("list").read().splitlines(), 1):
    data = open(name, "rb").read()
    if n % 10 == 3:
        data = data[: len(data) * 2 // 3]
    elif n % 10 == 6:
        data = data.replace(b"\nENTITIES\n", b"\nENTITIES\n  0\nLINE\n  8\n0\n 10\nnone\n", 1)
    elif n % 10 == 9:
        data = data.replace(b"\nENDSEC\n", b"\nENDSEC\n  0\nSECTION\n  2\nCLASSES\n  0\nENDSEC\n", 1)
    else:
        continue
    open(name, "wb").write(data)
PY

# The reference: each drawing converted on its own, beside a copy of its path.
while IFS= read -r name; do
  mkdir -p "$work/ref/$(dirname "$name")"
  printf '%s\t%s\n' "$name" "$work/ref/${name%.*}.ZRG"
done <list >ref.pairs
"$dxf2zrg" -q -j 4 --files-from ref.pairs --report-append "$work/ref.jsonl" 2>/dev/null && status=0 ||
  status=$?
[ "$status" -eq 1 ] || fail "the reference run should have failed drawings (status $status)"

# Every output byte for byte as in the reference, no output for a drawing
# that failed there; the merged reports name every failure with the same
# message as the reference; nothing pending.
check_outputs() {  # ROOT LIST
  local root=$1 names=$2 name target
  while IFS= read -r name; do
    target="${name%.*}.ZRG"
    if [ -f "$work/ref/$target" ]; then
      cmp -s "$work/ref/$target" "$root/$target" || fail "$root/$target differs from the reference"
    else
      [ ! -e "$root/$target" ] || fail "$root/$target exists, but its drawing fails"
    fi
  done <"$names"
}
check_reports() {  # LIST REPORT...
  local names=$1
  shift
  python3 "$scripts/summarize.py" --json --list "$names" "$@" >"$work/summary.json" || true
  python3 - "$work/ref.jsonl" "$work/summary.json" "$names" <<'PY'
import json, sys
ref = {}
for line in open(sys.argv[1]):
    r = json.loads(line)
    ref[r["source"]] = r
summary = json.load(open(sys.argv[2]))
names = open(sys.argv[3]).read().splitlines()
want_failed = {n: ref[n]["message"] for n in names if ref[n]["status"] == "failed"}
got_failed = {f["source"]: f["message"] for f in summary["failures"]}
problems = []
if summary["converted"] != len(names) - len(want_failed):
    problems.append(f"converted {summary['converted']}, expected {len(names) - len(want_failed)}")
if got_failed != want_failed:
    problems.append(f"failures differ: {sorted(set(got_failed.items()) ^ set(want_failed.items()))}")
for key in ("missing", "interrupted"):
    if summary[key]:
        problems.append(f"{key}: {summary[key]}")
if summary["unreadable_lines"]:
    problems.append(f"unreadable report lines: {summary['unreadable_lines']}")
if problems:
    sys.exit("FAILED: " + "; ".join(problems))
print(f"report: {summary['converted']} converted, {summary['failed']} failed "
      f"{summary['failed_by_error']}, {summary['attempts'] - summary['drawings']} tried again")
PY
}

if [ "$mode" = local ]; then
  # Many processes at once appending to one report file.
  mkdir -p "$work/local/plans/a" "$work/local/plans/b"
  job="$(printf '%q' "$dxf2zrg") -q --report-append $work/local.jsonl {} $work/local/{.}.ZRG"
  parallel -j 8 -a list "$job 2>/dev/null || test \$? -eq 1" || fail "parallel reported failed jobs"
  check_outputs "$work/local" list
  check_reports list "$work/local.jsonl"
  [ "$(wc -l <"$work/local.jsonl")" -eq 200 ] || fail "the report should have one line per drawing"
  echo "local: 200 drawings, one report"
  exit 0
fi

[ "$mode" = ssh ] || fail "unknown mode $mode"
status=0
bash "$hosts_sh" start "$work/hosts" 4 || status=$?
[ "$status" -ne 77 ] || { echo "skipped: no SSH hosts could be started here"; exit 77; }
[ "$status" -eq 0 ] || fail "the hosts did not start"
ssh_cmd="ssh -F $work/hosts/ssh_config"
sed 's|^|2/|' "$work/hosts/hosts" >"$work/slots"

# Without a shared file system; host h4 is killed while it works. GNU
# parallel 20221122 cannot copy back a file whose name has a blank (the
# recipe lists such drawings as pending): that one is left to the shared run.
grep -v ' ' list >transfer.list
(
  exec timeout -k 5 150 bash "$scripts/convert-over-ssh.sh" --hosts "$work/slots" --ssh "$ssh_cmd" \
    --dxf2zrg "$dxf2zrg" --retries 4 --report ssh.jsonl --joblog ssh-joblog.tsv transfer.list \
    >"$work/recipe.out" 2>"$work/recipe.err"
) &
background=$!
crashed=0
for ((t = 0; t < 3000; t++)); do
  kill -0 "$background" 2>/dev/null || break
  done_count=$(find plans -name '*.ZRG' | wc -l)
  # (find fails on processes that end while it looks at them)
  busy=$(find /proc -maxdepth 2 -name cwd -lname "$work/hosts/h4/home*" 2>/dev/null | head -1 || true)
  if [ "$done_count" -ge 40 ] && [ -n "$busy" ]; then
    bash "$hosts_sh" crash "$work/hosts" h4
    crashed=1
    echo "killed h4 with $done_count drawings back and a job on h4 in progress"
    break
  fi
  sleep 0.02
done
status=0
wait "$background" || status=$?
background=""
[ "$crashed" -eq 1 ] || fail "the batch ended before h4 could be killed in the middle of it"
[ "$status" -eq 0 ] || { cat "$work/recipe.err" >&2; fail "the recipe exited with $status"; }
check_outputs "$work/ctl" transfer.list
check_reports transfer.list ssh.jsonl
grep -h 'pass [0-9]' "$work/recipe.err" || true
for name in h2 h3 h5; do
  left=$(find "$work/hosts/$name/home" -mindepth 1)
  [ -z "$left" ] || fail "left on $name: $left"
done
echo "left on the killed host h4: $(find "$work/hosts/h4/home" -mindepth 1 -type f | wc -l) files"

# The shared file system: the healthy hosts convert 40 drawings in place.
mkdir -p "$work/shared"
head -40 list >"$work/shared/list"
while IFS= read -r name; do
  mkdir -p "$work/shared/$(dirname "$name")"
  cp "$name" "$work/shared/$name"
done <"$work/shared/list"
grep -v '^h4$' "$work/hosts/hosts" | sed 's|^|2/|' >"$work/slots-shared"
cd "$work/shared"
timeout -k 5 120 bash "$scripts/convert-over-ssh.sh" --shared --hosts "$work/slots-shared" \
  --ssh "$ssh_cmd" --dxf2zrg "$dxf2zrg" --report shared.jsonl list 2>"$work/shared.err" ||
  { cat "$work/shared.err" >&2; fail "the shared-file-system recipe failed"; }
check_outputs "$work/shared" list
check_reports list shared.jsonl
for name in h2 h3 h5; do
  left=$(find "$work/hosts/$name/home" -mindepth 1)
  [ -z "$left" ] || fail "left on $name after the shared run: $left"
done
echo "ssh: $(wc -l <"$work/ctl/transfer.list") drawings over 4 hosts with one killed, 40 on a shared file system"
