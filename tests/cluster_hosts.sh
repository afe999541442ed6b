#!/bin/bash
# Four hosts on this machine alone, as a cluster looks from freecells-parallel: an sshd each on
# an address of its own (127.0.0.2 .. 127.0.0.5, loopback only), each as a user of its own made
# for the run, with a TMPDIR of its own, who cannot read root's files; and an ssh config that
# reaches them as node2 .. node5 with a login alone (no ControlMaster: freecells-parallel shares
# its connections itself). Source it, then:
#
#   start_cluster WORK [PROGRAMS]  # WORK: a directory of root's alone; PROGRAMS: a directory
#                                  # whose freecells programs the hosts run in place of the
#                                  # installed package's
#   kill_host I                    # host I (2..5) gone: its sshd and every process of its user
#   restart_host I                 # its sshd again
#   host_files I                   # every file of host I's user in its home, its TMPDIR and
#                                  # /tmp, one a line, but its login's own (.ssh)
#   stop_cluster
#
# Needs root, ssh and sshd. Used by tests/cluster_faults.sh. The pieces each host is made of are
# tests/sshd_hosts.sh's.
# shellcheck source=tests/sshd_hosts.sh
. "$(dirname "${BASH_SOURCE[0]}")/sshd_hosts.sh"
cluster_nodes=(2 3 4 5)
cluster_port=42060
cluster_work=
cluster_programs=

cluster_user() { echo "freecells-node$1"; }
cluster_home() { getent passwd "$(cluster_user "$1")" | cut -d: -f6; }

start_cluster() {
  local i user home path=/usr/local/bin:/usr/bin:/bin
  cluster_work=$1
  if [ -n "${2:-}" ]; then
    # The programs where every host's user can run them; WORK stays root's alone.
    cluster_programs=$(mktemp -d /tmp/freecells-cluster-programs.XXXXXX)
    chmod 755 "$cluster_programs"
    cp "$2"/freecells "$2"/freecells-job "$2"/freecells-part "$cluster_programs/"
    path=$cluster_programs:$path
  fi
  new_host_keys "$cluster_work"
  for i in "${cluster_nodes[@]}"; do
    user=$(cluster_user "$i")
    add_login_user "$user" "$cluster_work"
    home=$(cluster_home "$i")
    find "$home" -mindepth 1 -maxdepth 1 ! -name '.*' -exec rm -rf {} + # an earlier run's
    find /tmp -maxdepth 1 -user "$user" -exec rm -rf {} +
    install -d -m 700 -o "$user" "$home/tmp"
    write_sshd_config "$cluster_work" "$i" "127.0.0.$i" "$cluster_port" "$user" \
      "SetEnv TMPDIR=$home/tmp PATH=$path"
    restart_host "$i" || return 1
    add_ssh_host "$cluster_work" "node$i" "127.0.0.$i" "$cluster_port" "$user"
  done
  for i in "${cluster_nodes[@]}"; do
    ssh -F "$cluster_work/ssh_config" "node$i" true ||
      { cat "$cluster_work/sshd$i.log" >&2; return 1; }
  done
}

restart_host() { # restart_host I
  rm -f "$cluster_work/sshd$1.pid"
  /usr/sbin/sshd -f "$cluster_work/sshd_config$1" -E "$cluster_work/sshd$1.log"
  for _ in $(seq 50); do [ -s "$cluster_work/sshd$1.pid" ] && return 0; sleep 0.1; done
  cat "$cluster_work/sshd$1.log" >&2
  return 1
}

kill_host() { # kill_host I
  local pid
  pid=$(cat "$cluster_work/sshd$1.pid" 2>/dev/null || true)
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
  pkill -KILL -u "$(cluster_user "$1")" 2>/dev/null || true
}

host_files() { # host_files I
  local user home
  user=$(cluster_user "$1") home=$(cluster_home "$1")
  # Other users' files come and go in /tmp while find looks (a compiler's, another test's): one
  # gone between its listing and find's look ends find with status 1, every other file listed.
  { find "$home" "$home/tmp" /tmp -xdev -user "$user" ! -path "$home/.*" ! -path "$home" \
    ! -path "$home/tmp" 2>/dev/null || true; } | sort -u
}

stop_cluster() {
  local i
  for i in "${cluster_nodes[@]}"; do
    [ -n "$cluster_work" ] && kill_host "$i"
  done
  [ -z "$cluster_programs" ] || rm -rf "$cluster_programs"
}
