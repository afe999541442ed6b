#!/bin/bash
# shellcheck disable=SC2015  # "A && B || fail": fail ends the run, so it is meant
# freecells-parallel as a user runs it, on the installed package: over this machine's cores and
# over two hosts by ssh, each answer stream compared byte for byte with what freecells gives
# alone, from a file and from a pipe; then every fault it must survive: a job killed, a host
# gone mid-run (with and without --retries), bad input in the middle, an interrupt, a part
# dealt by another release, and file names that a shell would take apart. Last, the
# building block freecells-part, as its man page gives its command line.
#
# The hosts are two sshds of this run's own on 127.0.0.1 (tests/loopback_hosts.sh), each as a
# user made for the run who cannot read the files the runs start from: a job that was not sent
# its data fails there as on a real host.
#
# Needs root, GNU parallel, bc, ssh and sshd, and the installed package (its programs
# run on the hosts). Usage: tests/parallel_lines.sh SHAPE_STREAM_PROGRAM SOURCE_DIR
set -euo pipefail
shape_stream=$1
source_dir=$2
# shellcheck source=tests/loopback_hosts.sh
. "$source_dir/tests/loopback_hosts.sh"
work=$(mktemp -d) # root's alone (mode 700): the hosts' users cannot read it
cleanup() {
  stop_loopback_hosts
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "parallel_lines: $*" >&2
  exit 1
}

# --- The hosts (loopback_hosts.sh).
start_loopback_hosts "$work"
for i in 0 1; do
  # The hosts' users cannot read where the runs start from.
  if ssh -F "$work/ssh_config" "host$i" "cat '$source_dir/examples/cases.txt' $work/known_hosts" \
    >/dev/null 2>&1; then
    fail "the hosts' user can read $work: the test would not catch unsent data"
  fi
done
hosts=(-S "2/ssh -F $work/ssh_config host0" -S "2/ssh -F $work/ssh_config host1")

# --- The inputs: the example, the 16 shapes, every shape of the shape table, and a mixed stream
# of light, heavy and dear cases (the dear ones dealt into parts).
cp "$source_dir/examples/cases.txt" "$work/example.txt"
sh "$source_dir/tests/sixteen_shapes.sh" >"$work/sixteen.txt"
"$shape_stream" >"$work/table.txt"
sh "$source_dir/tests/mixed_stream.sh" 39 1200 >"$work/mixed.txt"

export TMPDIR=$work/tmp # every run must leave it empty
mkdir "$TMPDIR"
left_nothing() {
  if [ -n "$(ls -A "$TMPDIR")" ]; then fail "$1 left files in \$TMPDIR: $(ls -A "$TMPDIR")"; fi
}

checked=0
for input in example sixteen table mixed; do
  freecells <"$work/$input.txt" >"$work/expected"
  for where in cores hosts; do
    args=(--spread -j 4)
    [ $where = hosts ] && args=(--spread "${hosts[@]}")
    freecells-parallel "${args[@]}" "$work/$input.txt" >"$work/got"
    cmp -s "$work/expected" "$work/got" || fail "$input from a file over $where differs"
    freecells-parallel "${args[@]}" <"$work/$input.txt" | cmp -s "$work/expected" - ||
      fail "$input from a pipe over $where differs"
    left_nothing "$input over $where"
    checked=$((checked + 2))
  done
done
# Without --spread a small stream is counted in one process, and GNU parallel never starts: the
# joblog says so.
freecells-parallel --joblog "$work/joblog" "$work/example.txt" | cmp -s - "$source_dir/examples/cases.expected"
grep -q "counted in freecells-parallel's own process" "$work/joblog" && ! grep -q freecells-job "$work/joblog" ||
  fail "the example went through GNU parallel"
grep -Eq 'freecells-job .* [0-9]+ [0-9]+$' <(freecells-parallel --spread -j 4 --joblog "$work/joblog" \
  "$work/mixed.txt" >/dev/null && cat "$work/joblog") || fail "the mixed stream's dear cases were not dealt"

# --- File names a shell would take apart: each runs nothing and is read as named.
# shellcheck disable=SC2016  # the names hold $(...) as text
for name in 'with space.txt' "it's \"quoted\".txt" 'a;touch pwned;.txt' '$(touch pwned).txt' '-j.txt'; do
  cp "$work/example.txt" "$work/$name"
  for where in cores hosts; do
    args=(--spread -j 2)
    [ $where = hosts ] && args=(--spread "${hosts[@]}")
    (cd "$work" && freecells-parallel "${args[@]}" -- "$name") | cmp -s - "$source_dir/examples/cases.expected" ||
      fail "the file '$name' over $where"
  done
done
for i in 0 1; do
  home=$(getent passwd "${users[$i]}" | cut -d: -f6)
  [ ! -e "$work/pwned" ] && [ ! -e "$home/pwned" ] && [ ! -e "$TMPDIR/pwned" ] || fail "a file name ran a command"
  # The hosts keep no job file once the runs are over.
  if find "$home" -name 'freecells-parallel.*' | grep -q .; then fail "host$i kept job files"; fi
done
left_nothing "the file names"

# --- Faults. Each leaves a correct prefix of freecells' output, status 1 and one line on
# standard error naming the job, or with --retries the whole output.
freecells <"$work/mixed.txt" >"$work/expected"
is_prefix() { # is_prefix GOT: GOT is the start of the expected output
  [ "$(head -c "$(stat -c %s "$1")" "$work/expected" | cmp - "$1" && echo same)" = same ]
}
# Runs freecells-parallel on the mixed stream with the arguments given, and once one of its
# jobs runs (as user $who, or root), does $fault to it; a job that ends first is passed over
# for the next.
run_with_fault() { # run_with_fault WHO FAULT ARGS...
  local who=$1 fault=$2 pid='' done=''
  shift 2
  freecells-parallel "$@" "$work/mixed.txt" >"$work/got" 2>"$work/err" &
  local run=$!
  for _ in $(seq 1000); do
    pid=$(pgrep -u "$who" -f '^freecells-job ' | head -1 || true)
    if [ -n "$pid" ] && $fault "$pid"; then
      done=1
      break
    fi
    sleep 0.01
  done
  [ -n "$done" ] || fail "no job of $who ran"
  status=0
  wait "$run" || status=$?
}
kill_job() { kill -KILL "$1" 2>/dev/null; }
host_gone() { # the second host: its sshd, and every process of its user
  kill -0 "$1" 2>/dev/null || return 1
  kill -KILL "${sshd_pids[1]}"
  pkill -KILL -u "${users[1]}" || true
}
restart_host() { start_loopback_sshd "$work" 1; }
expect_failure() { # expect_failure WHAT PATTERN
  [ "$status" = 1 ] || fail "$1: status $status"
  is_prefix "$work/got" || fail "$1: the output is not a prefix of freecells'"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "$2" "$work/err" || fail "$1: $(cat "$work/err")"
}
expect_whole() { # expect_whole WHAT
  [ "$status" = 0 ] && cmp -s "$work/expected" "$work/got" || fail "$1: status $status, $(cat "$work/err")"
}

run_with_fault root kill_job --spread -j 4
expect_failure "a killed job" '^freecells-parallel: job [0-9]* (case.*) on this machine failed: it was killed by signal 9$'
run_with_fault root kill_job --spread -j 4 --retries 2
expect_whole "a killed job, retried"
run_with_fault "${users[1]}" host_gone --spread "${hosts[@]}"
expect_failure "a host gone" "^freecells-parallel: job [0-9]* (case.*) on .*host1 failed"
restart_host
run_with_fault "${users[1]}" host_gone --spread "${hosts[@]}" --retries 3
expect_whole "a host gone, retried"
restart_host
left_nothing "the faults"

# Bad input in the middle: every case before it answered, freecells' error line under this
# program's name, naming the file.
{ head -c 3000000 "$work/mixed.txt"; printf ' x\n'; } >"$work/bad.txt"
status=0
freecells <"$work/bad.txt" >"$work/expected.bad" 2>"$work/expected.err" || status=$?
[ $status = 1 ]
for where in cores hosts; do
  args=(--spread -j 4)
  [ $where = hosts ] && args=(--spread "${hosts[@]}")
  status=0
  freecells-parallel "${args[@]}" "$work/bad.txt" >"$work/got" 2>"$work/err" || status=$?
  [ $status = 1 ] && cmp -s "$work/expected.bad" "$work/got" &&
    [ "$(cat "$work/err")" = "$(sed "s|^freecells: stdin:|freecells-parallel: $work/bad.txt:|" "$work/expected.err")" ] ||
    fail "bad input over $where: status $status, $(cat "$work/err")"
done

# An interrupt: the jobs stop, and nothing is left behind. A script's background job starts
# with SIGINT ignored, which freecells-parallel keeps (as under nohup), so perl puts it back to
# what Ctrl-C at a terminal meets.
for signal in INT TERM; do
  perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' \
    freecells-parallel --spread -j 4 "$work/mixed.txt" >/dev/null 2>"$work/err" &
  run=$!
  for _ in $(seq 500); do pgrep -f '^freecells-job ' >/dev/null && break; sleep 0.01; done
  kill -$signal $run
  status=0
  wait $run || status=$?
  [ $status -gt 128 ] || fail "interrupted by $signal: status $status"
  sleep 0.5
  if pgrep -f '^freecells-job ' >/dev/null; then fail "jobs outlived an interrupt by $signal"; fi
  left_nothing "an interrupt by $signal"
done
# A hangup ignored when the run started (nohup) stays ignored: the run completes.
nohup freecells-parallel --spread -j 4 "$work/mixed.txt" >"$work/got" 2>/dev/null &
run=$!
for _ in $(seq 500); do pgrep -f '^freecells-job ' >/dev/null && break; sleep 0.01; done
kill -HUP $run
status=0
wait $run || status=$?
freecells <"$work/mixed.txt" | cmp -s - "$work/got" && [ $status = 0 ] ||
  fail "a hangup under nohup: status $status"
left_nothing "a hangup under nohup"

# A part dealt by another release: a job program that gives its parts another fingerprint.
mkdir "$work/other"
cat >"$work/other/freecells-job" <<'EOF'
#!/bin/sh
/usr/bin/freecells-job "$@" | sed 's/^= \([0-9]* [0-9]*\) .*/= \1 0.9-0123456789abcdef/'
EOF
chmod +x "$work/other/freecells-job"
status=0
PATH="$work/other:$PATH" freecells-parallel --spread -j 4 "$work/mixed.txt" >"$work/got" 2>"$work/err" || status=$?
expect_failure "a part of another release" "on this machine failed: its part was dealt by another release (fingerprint 0.9-0123456789abcdef, here"

# --- The building block, as freecells-part(1) gives it: one case in 7 parts and their sum.
awk 'BEGIN { srand(26); print "2147483647 2147483647 30000"
  for (j = 0; j < 30000; j++) printf "%d %d\n", 1 + int(rand() * 2147483647), 1 + int(rand() * 2147483647)
  print "0 0 0" }' >"$work/largest.txt"
freecells <"$work/largest.txt" >"$work/expected"
for where in cores hosts; do
  args=()
  [ $where = hosts ] && args=("${hosts[@]}")
  parts=$(parallel "${args[@]}" --pipepart -a "$work/largest.txt" --tee -k 'freecells-part {} 7' ::: $(seq 0 6))
  [ "$(echo "$parts" | paste -sd+ | bc)" = "$(cat "$work/expected")" ] || fail "7 parts over $where"
  checked=$((checked + 1))
done

logins=$(cat "$work"/sshd*.log | grep -c "Accepted publickey for" || true)
stop_loopback_hosts
if ss -ltn | grep -q ':22 '; then fail "an sshd is listening on port 22"; fi
echo "parallel_lines: $checked runs the same as freecells alone ($logins logins to the hosts); every fault reported"
