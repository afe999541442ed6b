#!/bin/bash
# shellcheck disable=SC2015  # "A && B || fail": fail ends the run, so it is meant
# freecells-parallel over a cluster of four hosts (tests/cluster_hosts.sh: an sshd each on
# 127.0.0.2 .. 127.0.0.5, a login alone in the ssh config) counting a mixed stream of light,
# heavy and dear cases while a fault strikes at a random moment (fixed seed): one remote job
# stopped (SIGSTOP), a host's network cut (an nftables rule of this run's own that drops the
# host's address, removed after), a host's sshd and processes killed; each without and with
# --retries; then a user's own ssh settings (RequestTTY, RemoteCommand, LogLevel, a ControlMaster
# of their own, PARALLEL_SSH, RSYNC_RSH), one run each. Every run is one row of one table and is
# checked for its status, its one line on
# standard error, its output (a correct prefix of freecells', or the whole with --retries),
# that it ended within its deadline, and that no host keeps a file of the run (none goes
# there: each job's bytes go on its ssh session), the host gone too, which the line names.
#
# A short --timeout keeps it to a minute or two. Without nftables, root or sshd it cannot run:
# it says so and fails.
#
# Needs root, GNU parallel, ssh, sshd and nft, and freecells' programs: the installed
# package, or PROGRAMS (a directory of built programs), which the hosts run too.
# Usage: tests/cluster_faults.sh SOURCE_DIR [PROGRAMS]
set -euo pipefail
source_dir=$1
programs=${2:-}
fail() {
  echo "cluster_faults: $*" >&2
  exit 1
}
cannot_run() { fail "cannot run: $*"; }
[ "$(id -u)" = 0 ] || cannot_run "needs root (users, sshds and an nftables table of its own)"
command -v nft >/dev/null || cannot_run "no nft (Debian's nftables)"
[ -x /usr/sbin/sshd ] || cannot_run "no sshd (Debian's openssh-server)"
for tool in parallel ssh; do command -v $tool >/dev/null || cannot_run "no $tool"; done
[ -z "$programs" ] || export PATH="$programs:$PATH"
command -v freecells-parallel >/dev/null || cannot_run "no freecells-parallel"

# shellcheck source=tests/cluster_hosts.sh
. "$source_dir/tests/cluster_hosts.sh"
work=$(mktemp -d) # root's alone (mode 700)
cut_table=freecells_cluster_$$ # the one nftables table this run makes
cleanup() {
  nft delete table ip "$cut_table" 2>/dev/null || true
  stop_cluster
  rm -rf "$work"
}
trap cleanup EXIT
nft add table ip "$cut_table" && nft delete table ip "$cut_table" ||
  cannot_run "nft cannot make a table here (no permission, or no nf_tables in the kernel)"

mkdir -m 700 "$work/hosts"
start_cluster "$work/hosts" "$programs" || cannot_run "the hosts did not start"
logins=()
for i in "${cluster_nodes[@]}"; do logins+=(-S "2/ssh -F $work/hosts/ssh_config node$i"); done
declare -A before
for i in "${cluster_nodes[@]}"; do before[$i]=$(host_files "$i"); done

# The stream: light cases, heavy ones and dear ones (dealt into parts), about 3 s over the
# cluster; the answers freecells gives alone.
sh "$source_dir/tests/mixed_stream.sh" 44 1800 >"$work/mixed.txt"
freecells <"$work/mixed.txt" >"$work/expected"
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

timeout=4 # the run's --timeout, seconds: a job's limit, and a host's silence
RANDOM=44 # the faults' hosts and moments

# The faults, each done to host $1 once one of its jobs runs.
stop_job() {
  local pid
  pid=$(pgrep -u "$(cluster_user "$1")" -f '^freecells-job ' | head -1 || true)
  [ -n "$pid" ] && kill -STOP "$pid"
}
kill_job() {
  local pid
  pid=$(pgrep -u "$(cluster_user "$1")" -f '^freecells-job ' | head -1 || true)
  [ -n "$pid" ] && kill -KILL "$pid"
}
cut_host() {
  nft -f - <<END
table ip $cut_table {
  chain out { type filter hook output priority 0; ip daddr 127.0.0.$1 drop; ip saddr 127.0.0.$1 drop; }
}
END
}
host_gone() { kill_host "$1"; }
# Once a row's run is over: the host as it was.
mend() { # mend FAULT HOST
  case $1 in
    cut_host) nft delete table ip "$cut_table" 2>/dev/null || true ;;
    host_gone) restart_host "$2" ;;
    stop_job) pkill -CONT -u "$(cluster_user "$2")" 2>/dev/null || true ;;
  esac
}

# One row: fault, arguments, status, and the one line on standard error, an extended regular
# expression (HOST: the host's name; empty: none); status 1 leaves a prefix of freecells'
# output, status 0 the whole; the deadline in seconds.
job_failed='^freecells-parallel: job [0-9]+ \(cases? [^)]*\) on .*HOST failed: '
complete='^freecells-parallel: the answers are complete, but .*HOST: '
rows=(
  "stop_job|--timeout $timeout|1|${job_failed}it ran past its time-out of $timeout s$|25"
  "stop_job|--timeout $timeout --retries 2|0||40"
  # A job killed there is a job's failure, not its host's: retried on any host.
  "kill_job|--timeout $timeout|1|${job_failed}it was killed by SIGKILL \\(status 137\\)$|25"
  "kill_job|--timeout $timeout --retries 2|0||40"
  "cut_host|--timeout $timeout|1|${job_failed}no answer for $timeout s$|25"
  "cut_host|--timeout $timeout --retries 2|0|${complete}no answer for $timeout s$|40"
  "host_gone|--timeout $timeout|1|${job_failed}[^;]+$|25"
  "host_gone|--timeout $timeout --retries 2|0|${complete}[^;]+$|40"
  # Slots here beside the hosts (":"), where a retried job may move to.
  "host_gone|--timeout $timeout --retries 2 -S 2/:|0|${complete}[^;]+$|40"
)
is_prefix() { # is_prefix GOT: GOT is the start of the expected output
  [ "$(head -c "$(stat -c %s "$1")" "$work/expected" | cmp - "$1" && echo same)" = same ]
}
checked=0
for row in "${rows[@]}"; do
  IFS='|' read -r fault args expected_status line deadline <<<"$row"
  host=${cluster_nodes[RANDOM % ${#cluster_nodes[@]}]}
  delay=$(printf "0.%02d" $((RANDOM % 50))) # after the host's first job starts
  what="$fault on node$host, $args"
  start=$(date +%s.%N)
  # shellcheck disable=SC2086  # the row's arguments
  freecells-parallel --spread "${logins[@]}" $args "$work/mixed.txt" >"$work/got" 2>"$work/err" &
  run=$!
  struck=''
  for _ in $(seq 1000); do
    if pgrep -u "$(cluster_user "$host")" -f '^freecells-job ' >/dev/null; then
      sleep "$delay"
      delay=0 # once waited, the fault strikes at the next moment a job runs there
      if pgrep -u "$(cluster_user "$host")" -f '^freecells-job ' >/dev/null && $fault "$host"; then
        struck=1
        break
      fi
    fi
    kill -0 $run 2>/dev/null || break
    sleep 0.01
  done
  status=0
  wait $run || status=$?
  took=$(echo "$(date +%s.%N) - $start" | bc)
  mend "$fault" "$host"
  [ -n "$struck" ] || fail "$what: the fault found no job of node$host running"
  [ "$(echo "$took < $deadline" | bc)" = 1 ] || fail "$what: took $took s, past $deadline s"
  [ "$status" = "$expected_status" ] || fail "$what: status $status; $(cat "$work/err")"
  if [ "$status" = 0 ]; then
    cmp -s "$work/expected" "$work/got" || fail "$what: not the whole output"
  else
    is_prefix "$work/got" || fail "$what: the output is not a prefix of freecells'"
  fi
  if [ -z "$line" ]; then
    [ ! -s "$work/err" ] || fail "$what: said $(cat "$work/err")"
  else
    [ "$(wc -l <"$work/err")" = 1 ] && grep -Eq "${line//HOST/node$host}" "$work/err" ||
      fail "$what: the line is: $(cat "$work/err")"
  fi
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$what: left $(ls -A "$TMPDIR") in \$TMPDIR here"
  # No host keeps a file of the run, the one the fault struck too.
  for i in "${cluster_nodes[@]}"; do
    kept=$(comm -13 <(echo "${before[$i]}") <(host_files "$i"))
    [ -z "$kept" ] || fail "$what: node$i keeps $kept"
  done
  echo "cluster_faults: $what: status $status in $took s, $(cat "$work/err")"
  checked=$((checked + 1))
done
echo "cluster_faults: $checked faults over 4 hosts, each ended in time and left nothing behind"

# A user's own ssh settings, each its run's ssh config's last lines (for every host) or its
# environment: the answers whole, status 0, nothing on standard error or left on a host.
settings=(
  "RequestTTY force"
  "RemoteCommand echo not the run"
  "LogLevel DEBUG3"
  "ControlMaster auto|ControlPath $work/user-%C|ControlPersist 60"
  "PARALLEL_SSH=ssh -F $work/settings_config"
  "RSYNC_RSH=ssh -v"
)
for setting in "${settings[@]}"; do
  cp "$work/hosts/ssh_config" "$work/settings_config"
  environment=()
  case $setting in
    *=*) environment=("$setting") ;;
    *) { echo "Host *" && tr '|' '\n' <<<"$setting" | sed 's/^/  /'; } >>"$work/settings_config" ;;
  esac
  logins=()
  for i in "${cluster_nodes[@]}"; do
    # shellcheck disable=SC2015
    [ "${setting%%=*}" = PARALLEL_SSH ] && logins+=(-S "2/node$i") || logins+=(-S "2/ssh -F $work/settings_config node$i")
  done
  status=0
  timeout 60 env "${environment[@]}" freecells-parallel --spread "${logins[@]}" --timeout "$timeout" "$work/mixed.txt" >"$work/got" 2>"$work/err" || status=$?
  what="a user's $setting"
  [ "$status" = 0 ] || fail "$what: status $status; $(cat "$work/err")"
  cmp -s "$work/expected" "$work/got" || fail "$what: not the whole output"
  [ ! -s "$work/err" ] || fail "$what: said $(cat "$work/err")"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$what: left $(ls -A "$TMPDIR") in \$TMPDIR here"
  for i in "${cluster_nodes[@]}"; do
    kept=$(comm -13 <(echo "${before[$i]}") <(host_files "$i"))
    [ -z "$kept" ] || fail "$what: node$i keeps $kept"
  done
  echo "cluster_faults: $what: whole, status 0"
done
# A master of the user's ControlPersist, where one was made.
for i in "${cluster_nodes[@]}"; do ssh -F "$work/settings_config" -O exit "node$i" 2>/dev/null || true; done
