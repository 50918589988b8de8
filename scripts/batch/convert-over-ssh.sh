#!/usr/bin/env bash
# Converts the drawings of a list on several machines with GNU parallel over
# SSH, one drawing a job; docs/batch.md explains it.
#
#   convert-over-ssh.sh --hosts FILE [options] LIST [-- DXF2ZRG_OPTIONS...]
#
# LIST names one drawing a line (with -0: NUL-separated), relative to the
# current directory; each PLAN.dxf gives PLAN.ZRG beside it. Without a shared
# file system (the default) each drawing is copied to a host, converted in a
# directory of its own there, the ZRG file is copied back, and both are
# removed from the host. With --shared the hosts see this directory under
# the same path and convert in place.
#
# Options:
#   --hosts FILE     GNU parallel's --sshloginfile: "JOBS/HOST" a line
#   --report FILE    the JSON-lines report, one line per attempt (appended;
#                    default batch-report.jsonl); summarize.py merges it
#   --retries N      tries per drawing on other hosts (default 3)
#   --passes N       runs over the drawings still pending (default 3)
#   --joblog FILE    GNU parallel's job log, appended (default batch-joblog.tsv)
#   --ssh COMMAND    the ssh command (default: ssh)
#   --dxf2zrg PATH   the converter on the hosts (default: dxf2zrg)
#   --shared         the hosts share this directory: no copies
#   -0               the list is NUL-separated
# Options after -- go to dxf2zrg on every host (--max-records N, say).
#
# After each run the drawings that are neither failed nor back as ZRG files
# are run again (GNU parallel takes a job whose ZRG file could not be copied
# back, its host lost, for a success).
#
# Exit status: 0 when every drawing has its verdict in the report (converted
# and its ZRG file here, or failed); 1 when some are still pending after the
# last pass (they are listed); 2 for a usage error.
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2
  exit 2
}

hosts="" report="batch-report.jsonl" retries=3 passes=3 joblog="batch-joblog.tsv" ssh="ssh"
dxf2zrg="dxf2zrg" shared=0 nul=() list=""
while [ $# -gt 0 ]; do
  case "$1" in
    --hosts) hosts=$2; shift 2 ;;
    --report) report=$2; shift 2 ;;
    --retries) retries=$2; shift 2 ;;
    --passes) passes=$2; shift 2 ;;
    --joblog) joblog=$2; shift 2 ;;
    --ssh) ssh=$2; shift 2 ;;
    --dxf2zrg) dxf2zrg=$2; shift 2 ;;
    --shared) shared=1; shift ;;
    -0) nul=(-0); shift ;;
    --) shift; break ;;
    -h | --help) usage ;;
    -*) echo "convert-over-ssh: unknown option $1" >&2; usage ;;
    *) [ -z "$list" ] || usage; list=$1; shift ;;
  esac
done
[ -n "$hosts" ] && [ -n "$list" ] || usage
[ -r "$list" ] || { echo "convert-over-ssh: cannot read the list '$list'" >&2; exit 2; }
command -v parallel >/dev/null || { echo "convert-over-ssh: GNU parallel is not installed" >&2; exit 2; }
summarize="$(dirname "$0")/summarize.py"

# The job run on a host. A drawing that fails (status 1) has its verdict in
# the report and is not tried again elsewhere; any other failure (the tool
# could not run, an interrupt, a lost host) is tried again on another host,
# and so is a drawing that did not arrive (status 75): GNU parallel goes on
# with the job when a copy fails, and two jobs on one host can race for the
# directories that hold their drawings.
options=""
for option in "$@"; do options+=" $(printf '%q' "$option")"; done
job="test -f {} || exit 75; $(printf '%q' "$dxf2zrg") -q --report-append -$options {} {.}.ZRG"
job+=" || test \$? -eq 1"

args=(--sshloginfile "$hosts" --ssh "$ssh" --retries "$retries" --joblog "+$joblog" "${nul[@]}")
# The ZRG header's date, where the caller fixed it, is the same on every host.
[ -z "${SOURCE_DATE_EPOCH:-}" ] || args+=(--env SOURCE_DATE_EPOCH)
if [ "$shared" -eq 1 ]; then
  args+=(--workdir "$PWD")
else
  # A directory of its own per job: jobs on one host never meet, and
  # --cleanup removes it with the drawing and its ZRG file.
  args+=(--workdir ... --transferfile {} --return {.}.ZRG --cleanup)
fi

# rsync's note on the ZRG file that a failed drawing never made is noise:
# the report says why it failed.
quiet_missing_returns() {
  awk '/^rsync: \[sender\] link_stat ".*\.ZRG" failed: No such file or directory/ { skip = 1; next }
       skip && /^rsync error: some files\/attrs were not transferred/ { skip = 0; next }
       { skip = 0; print; fflush() }'
}

pending=$(mktemp)
trap 'rm -f "$pending" "$pending.next"' EXIT
cp "$list" "$pending"
for ((pass = 1; ; pass++)); do
  { parallel "${args[@]}" -a "$pending" "$job" 2>&1 >&3 3>&- | quiet_missing_returns >&2; } 3>>"$report" ||
    true
  python3 "$summarize" --pending --list "$pending" "${nul[@]}" "$report" >"$pending.next"
  mv "$pending.next" "$pending"
  [ -s "$pending" ] || exit 0
  count=$(tr -cd "$([ ${#nul[@]} -eq 0 ] && echo '\n' || echo '\0')" <"$pending" | wc -c)
  if [ "$pass" -ge "$passes" ]; then
    echo "convert-over-ssh: $count drawings still pending after $pass passes:" >&2
    tr '\0' '\n' <"$pending" >&2
    exit 1
  fi
  echo "convert-over-ssh: pass $((pass + 1)) for $count drawings not back yet" >&2
done
