#!/bin/bash
# The README's command lines past one process, run as documented with GNU parallel: a stream
# over this machine's cores and over hosts by ssh, and one case's parts over both, each
# compared byte for byte with what freecells gives alone. The hosts are an sshd of this run's
# own on 127.0.0.1 (its own config, port and keys, stopped on exit), reached under two
# sshlogins that differ in text, as a user made for the run who cannot read the files the
# command lines start from: a line that forgot to send its data fails there as on a real host.
# Then the faults: bad input in the middle of a stream, a job that dies, misuse of the part
# program.
#
# Needs root, GNU parallel, bc, ssh and sshd, and the installed package (its programs run on
# the hosts). Usage: tests/parallel_lines.sh SHAPE_STREAM_PROGRAM SOURCE_DIR
set -euo pipefail
shape_stream=$1
source_dir=$2
port=42022
user=freecells-ci

work=$(mktemp -d)  # root's alone (mode 700): the hosts' user cannot read it
sshd_pid=
cleanup() {
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- The hosts: an sshd on 127.0.0.1 only, with keys made for this run.
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
usermod --password '*' "$user"  # no password, but not locked: sshd takes its key alone
home=$(getent passwd "$user" | cut -d: -f6)
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/client_key"
install -d -m 700 -o "$user" "$home/.ssh"
install -m 600 -o "$user" "$work/client_key.pub" "$home/.ssh/authorized_keys"
mkdir -p /run/sshd
cat >"$work/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
PidFile $work/sshd.pid
AllowUsers $user
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin no
UsePAM no
EOF
/usr/sbin/sshd -f "$work/sshd_config" -E "$work/sshd.log"
for _ in $(seq 50); do [ -s "$work/sshd.pid" ] && break; sleep 0.1; done
sshd_pid=$(cat "$work/sshd.pid")
{
  echo "[127.0.0.1]:$port $(cut -d' ' -f1-2 "$work/host_key.pub")"
  echo "[localhost]:$port $(cut -d' ' -f1-2 "$work/host_key.pub")"
} >"$work/known_hosts"
cat >"$work/ssh_config" <<EOF
Host *
  Port $port
  User $user
  IdentityFile $work/client_key
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
EOF
# Two sshlogins whose text differs (GNU parallel merges identical ones), one job slot each.
cat >"$work/hosts" <<EOF
1/ssh -F $work/ssh_config 127.0.0.1
1/ssh -F $work/ssh_config localhost
EOF
ssh -F "$work/ssh_config" 127.0.0.1 true || { cat "$work/sshd.log" >&2; exit 1; }
# The hosts' user cannot read where the command lines start from.
if ssh -F "$work/ssh_config" localhost "cat '$source_dir/examples/cases.txt' $work/hosts" \
  >/dev/null 2>&1; then
  echo "the hosts' user can read $work: the test would not catch unsent data" >&2
  exit 1
fi

# --- The command lines, as the README gives them; $1 is empty or --slf FILE.
stream_over() {  # stream_over [--slf FILE] < cases > answers
  (
    freecells-records >"$work/records.txt"
    status=$?
    parallel "$@" --pipepart -a "$work/records.txt" --block -20 -k --bar \
      '{ cat; echo 0 0 0; } | freecells' 2>"$work/bar" || exit
    exit $status
  )
}
parts_over() {  # parts_over N [--slf FILE] < case > sum
  local n=$1
  shift
  cat >"$work/case.txt"
  (
    set -o pipefail
    parts=$(parallel "$@" --pipepart -a "$work/case.txt" --tee -k \
      "freecells-part {} $n" ::: $(seq 0 $((n - 1)))) &&
      echo "$parts" | paste -sd+ | bc
  )
}

# --- The inputs: the example, the 16 shapes, every shape of the shape table, and one case of
# 3*10^4 pieces on the largest board.
cp "$source_dir/examples/cases.txt" "$work/example.txt"
sh "$source_dir/tests/sixteen_shapes.sh" >"$work/sixteen.txt"
"$shape_stream" >"$work/table.txt"
awk 'BEGIN {
  srand(26)
  print "2147483647 2147483647 30000"
  for (j = 0; j < 30000; j++) printf "%d %d\n", 1 + int(rand() * 2147483647), 1 + int(rand() * 2147483647)
  print "0 0 0"
}' >"$work/largest.txt"

checked=0
for input in example sixteen table; do
  freecells <"$work/$input.txt" >"$work/expected"
  for where in cores hosts; do
    args=()
    [ $where = hosts ] && args=(--slf "$work/hosts")
    stream_over "${args[@]}" <"$work/$input.txt" >"$work/got"
    if ! cmp -s "$work/expected" "$work/got"; then
      echo "the stream over $where differs from freecells on $input" >&2
      exit 1
    fi
    checked=$((checked + 1))
  done
done
freecells <"$work/largest.txt" >"$work/expected"
for where in cores hosts; do
  args=()
  [ $where = hosts ] && args=(--slf "$work/hosts")
  for n in 1 2 3 7; do
    parts_over "$n" "${args[@]}" <"$work/largest.txt" >"$work/got"
    if ! cmp -s "$work/expected" "$work/got"; then
      echo "$n parts over $where sum to $(cat "$work/got"), not $(cat "$work/expected")" >&2
      exit 1
    fi
    checked=$((checked + 1))
  done
done

# --- Faults. Bad input in the middle of a stream: the error line of the records program
# (freecells' own under its name), status 1, and every case before it answered, in order.
printf '3 3 1 2 2\n8 8 1 1 1\n4 4 x 1 0 0 0\n' >"$work/bad.txt"
status=0
freecells <"$work/bad.txt" >"$work/expected" 2>"$work/expected.err" || status=$?
[ $status = 1 ]
for where in cores hosts; do
  args=()
  [ $where = hosts ] && args=(--slf "$work/hosts")
  status=0
  stream_over "${args[@]}" <"$work/bad.txt" >"$work/got" 2>"$work/got.err" || status=$?
  if [ $status != 1 ] || ! cmp -s "$work/expected" "$work/got" ||
    [ "$(cat "$work/got.err")" != "$(sed 's/^freecells:/freecells-records:/' "$work/expected.err")" ]; then
    echo "bad input over $where: status $status, stderr: $(cat "$work/got.err")" >&2
    exit 1
  fi
done
# A job that dies: the first of the jobs' programs to start is killed; the command line fails,
# and the parts print no sum.
mkdir "$work/dying"
for program in freecells freecells-part; do
  cat >"$work/dying/$program" <<EOF
#!/bin/sh
rm "$work/dying/once" 2>/dev/null && kill -KILL \$\$
exec /usr/bin/$program "\$@"
EOF
  chmod +x "$work/dying/$program"
done
touch "$work/dying/once"
if PATH="$work/dying:$PATH" stream_over <"$work/sixteen.txt" >/dev/null 2>&1; then
  echo "a stream whose job was killed ended with status 0" >&2
  exit 1
fi
touch "$work/dying/once"
status=0
PATH="$work/dying:$PATH" parts_over 3 <"$work/largest.txt" >"$work/got" 2>/dev/null || status=$?
if [ $status = 0 ] || [ -s "$work/got" ]; then
  echo "parts whose job was killed: status $status, output $(cat "$work/got")" >&2
  exit 1
fi
# The part program's misuse: status 2 and one line.
for args in "3 3" "0 0" "-1 2" "x 1"; do
  status=0
  # shellcheck disable=SC2086
  freecells-part $args <"$work/example.txt" >/dev/null 2>"$work/err" || status=$?
  [ $status = 2 ] && [ "$(wc -l <"$work/err")" = 1 ] || {
    echo "freecells-part $args: status $status" >&2
    exit 1
  }
done
status=0
freecells-part 0 1 <"$work/example.txt" >/dev/null 2>&1 || status=$?
[ $status = 2 ]  # more than one case

logins=$(grep -c "Accepted publickey for $user" "$work/sshd.log" || true)
if [ "$logins" -lt 10 ]; then
  echo "the hosts took only $logins logins: did the jobs go over ssh?" >&2
  exit 1
fi
kill "$sshd_pid"
sshd_pid=
if ss -ltn | grep -q ':22 '; then
  echo "an sshd is listening on port 22" >&2
  exit 1
fi
echo "parallel_lines: $checked command lines the same as freecells alone ($logins logins to the hosts); faults reported"
