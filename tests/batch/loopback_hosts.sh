#!/usr/bin/env bash
# Stand-in SSH hosts on this machine for the batch recipe's test and
# benchmark: one sshd per loopback address 127.0.0.2, 127.0.0.3, ..., each on
# an unprivileged port, with a host key and a client key made here, and each
# with a working directory of its own (its HOME, where every login starts),
# so that the hosts share nothing but what is copied to them.
#
#   loopback_hosts.sh start DIR COUNT   start COUNT hosts h2, h3, ... under DIR
#   loopback_hosts.sh stop DIR          stop every host and everything it started
#   loopback_hosts.sh crash DIR NAME    kill host NAME and all its processes at once
#   loopback_hosts.sh tree PID          stop process PID and every process below it
#
# start writes DIR/ssh_config (use it as "ssh -F DIR/ssh_config NAME") and
# DIR/hosts (one name a line); each host works in DIR/NAME/home. It exits 77
# when no sshd can be started here at all (not installed, or not allowed).
set -euo pipefail

die() { echo "loopback_hosts: $*" >&2; exit 1; }
skip() { echo "loopback_hosts: $*" >&2; exit 77; }

# Every process below pid, deepest first.
descendants() {
  local child
  for child in $(ps -eo pid=,ppid= | awk -v parent="$1" '$2 == parent { print $1 }'); do
    descendants "$child"
    echo "$child"
  done
}

# Processes working inside a host's directory (a command whose parent went).
working_in() {
  local proc cwd
  for proc in /proc/[0-9]*; do
    cwd=$(readlink "$proc/cwd" 2>/dev/null) || continue
    case "$cwd/" in "$1"/*) echo "${proc#/proc/}" ;; esac
  done
}

# Signals a host's sshd, the sessions it serves and whatever runs in its
# directory, by process id.
signal_host() {
  local dir=$1 name=$2 sig=$3 pid pids
  pid=$(cat "$dir/$name/sshd.pid" 2>/dev/null) || pid=""
  pids=""
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then pids="$(descendants "$pid") $pid"; fi
  pids="$pids $(working_in "$dir/$name")"
  # shellcheck disable=SC2086
  [ -z "${pids// /}" ] || kill "-$sig" $pids 2>/dev/null || true
}

start() {
  local dir=$1 count=$2 user sshd i name addr port ok=0 tries
  sshd=$(command -v sshd || echo /usr/sbin/sshd)
  [ -x "$sshd" ] || skip "no sshd (Debian package openssh-server)"
  for tool in ssh ssh-keygen; do command -v "$tool" >/dev/null || skip "no $tool"; done
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  user=$(id -un)
  # sshd run by root wants its privilege separation directory.
  if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
    mkdir -m 0755 /run/sshd 2>/dev/null && touch "$dir/made-run-sshd" ||
      skip "cannot make /run/sshd"
  fi
  ssh-keygen -q -t ed25519 -N '' -C loopback-host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C loopback-client -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  : >"$dir/known_hosts"
  : >"$dir/hosts"
  : >"$dir/ssh_config"
  local shell=/bin/sh
  [ -x /bin/bash ] && shell=/bin/bash
  for ((i = 2; i < 2 + count; i++)); do
    name="h$i"
    addr="127.0.0.$i"
    mkdir -p "$dir/$name/home"
    # Every login of this host starts in its own directory.
    cat >"$dir/$name/login" <<EOF
#!/bin/sh
cd '$dir/$name/home' || exit 1
HOME='$dir/$name/home'
export HOME
exec $shell -c "\$SSH_ORIGINAL_COMMAND"
EOF
    chmod 755 "$dir/$name/login"
    tries=0
    while :; do
      port=$((20000 + RANDOM % 40000))
      cat >"$dir/$name/sshd_config" <<EOF
ListenAddress $addr:$port
HostKey $dir/host_key
PidFile $dir/$name/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
ForceCommand $dir/$name/login
StrictModes no
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
X11Forwarding no
AllowAgentForwarding no
PermitTTY no
PrintMotd no
PrintLastLog no
MaxStartups 100:30:200
MaxSessions 100
LogLevel ERROR
# Debian's bash reads ~/.bashrc when sshd starts it and SHLVL is below 2.
SetEnv SHLVL=1
EOF
      # sshd returns once it listens; it fails at once when the port is taken.
      if "$sshd" -f "$dir/$name/sshd_config" -E "$dir/$name/sshd.log"; then break; fi
      tries=$((tries + 1))
      [ "$tries" -lt 5 ] || break
    done
    for ((t = 0; t < 100; t++)); do [ -s "$dir/$name/sshd.pid" ] && break; sleep 0.05; done
    [ -s "$dir/$name/sshd.pid" ] || { echo "loopback_hosts: $name did not start:" >&2; cat "$dir/$name/sshd.log" >&2; continue; }
    ok=$((ok + 1))
    echo "[$addr]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >>"$dir/known_hosts"
    echo "$name" >>"$dir/hosts"
    printf 'Host %s\n  HostName %s\n  Port %s\n' "$name" "$addr" "$port" >>"$dir/ssh_config"
  done
  cat >>"$dir/ssh_config" <<EOF
Host *
  User $user
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  IdentityAgent none
  UserKnownHostsFile $dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
  ConnectTimeout 5
  ControlMaster auto
  ControlPath $dir/cm-%C
  ControlPersist 30
EOF
  if [ "$ok" -eq 0 ]; then
    stop "$dir"
    skip "sshd could not be started here (see the messages above)"
  fi
  [ "$ok" -eq "$count" ] || { stop "$dir"; die "only $ok of $count hosts started"; }
  # The first login of each host, to be sure it answers.
  for name in $(cat "$dir/hosts"); do
    ssh -F "$dir/ssh_config" "$name" true ||
      { stop "$dir"; skip "cannot log in to $name over ssh"; }
  done
}

stop() {
  local dir=$1 name
  [ -d "$dir" ] || return 0
  for name in $(cd "$dir" && ls -d h[0-9]* 2>/dev/null); do
    # The client's shared connection first, then the host.
    ssh -F "$dir/ssh_config" -O exit "$name" >/dev/null 2>&1 || true
    signal_host "$dir" "$name" TERM
  done
  sleep 0.2
  for name in $(cd "$dir" && ls -d h[0-9]* 2>/dev/null); do signal_host "$dir" "$name" KILL; done
  if [ -f "$dir/made-run-sshd" ]; then rmdir /run/sshd 2>/dev/null || true; rm -f "$dir/made-run-sshd"; fi
}

case "${1:-}" in
  start) [ $# -eq 3 ] || die "usage: $0 start DIR COUNT"; start "$2" "$3" ;;
  stop) [ $# -eq 2 ] || die "usage: $0 stop DIR"; stop "$2" ;;
  crash) [ $# -eq 3 ] || die "usage: $0 crash DIR NAME"; signal_host "$2" "$3" KILL ;;
  tree)
    [ $# -eq 2 ] || die "usage: $0 tree PID"
    pids="$(descendants "$2") $2"
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    sleep 0.2
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    ;;
  *) die "usage: $0 start DIR COUNT | stop DIR | crash DIR NAME | tree PID" ;;
esac
