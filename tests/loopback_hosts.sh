#!/bin/bash
# Two hosts for tests and benchmarks on this machine alone: an sshd each on 127.0.0.1 (their own
# config, ports and keys), each as a user made for the run who cannot read root's files, and an
# ssh config that reaches them as host0 and host1 and shares one connection a host
# (ControlMaster), as freecells-parallel(1) advises. Source it, then:
#
#   start_loopback_hosts WORK   # WORK: a directory of root's alone; sets sshd_pids and users
#   start_loopback_sshd WORK I  # starts host I's sshd again
#   stop_loopback_hosts
#
# Needs root, ssh and sshd. The pieces each host is made of are tests/sshd_hosts.sh's.
# shellcheck source=tests/sshd_hosts.sh
. "$(dirname "${BASH_SOURCE[0]}")/sshd_hosts.sh"
ports=(42022 42023)
users=(freecells-ci freecells-ci2)
sshd_pids=()

start_loopback_hosts() {
  local work=$1 i user port home
  new_host_keys "$work"
  for i in 0 1; do
    user=${users[$i]} port=${ports[$i]}
    add_login_user "$user" "$work"
    home=$(getent passwd "$user" | cut -d: -f6)
    rm -rf "$home"/freecells-parallel.* # left by an earlier run that was stopped
    write_sshd_config "$work" "$i" 127.0.0.1 "$port" "$user"
    start_loopback_sshd "$work" "$i"
    add_ssh_host "$work" "host$i" 127.0.0.1 "$port" "$user" \
      "ControlMaster auto" "ControlPath $work/cm-%C" "ControlPersist 30"
  done
  for i in 0 1; do
    ssh -F "$work/ssh_config" "host$i" true || { cat "$work/sshd$i.log" >&2; return 1; }
  done
}

start_loopback_sshd() { # start_loopback_sshd WORK I
  rm -f "$1/sshd$2.pid"
  /usr/sbin/sshd -f "$1/sshd_config$2" -E "$1/sshd$2.log"
  for _ in $(seq 50); do [ -s "$1/sshd$2.pid" ] && break; sleep 0.1; done
  sshd_pids[$2]=$(cat "$1/sshd$2.pid")
}

stop_loopback_hosts() {
  local pid user
  for pid in "${sshd_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for user in "${users[@]}"; do pkill -KILL -u "$user" 2>/dev/null || true; done
  sshd_pids=()
}
