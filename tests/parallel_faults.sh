#!/bin/bash
# freecells-parallel's faults on this machine's cores, one row each, as toybox tests timeout:
# the fault, what the run is given, the status it must end with, its one line on standard
# error, the deadline it must end within, and what standard output must hold (a prefix of
# freecells' output, the whole of it, or nothing). A row runs TRIES times; after every run the
# run's $TMPDIR must be empty, and no process of the run (GNU parallel, timeout, a job: each
# carries a mark in its environment) may outlive it by more than 5 s. Host faults are tested in
# .ci/run's cluster, not here.
#
# A job's fault comes from a job program of the test's own ahead of the real one on PATH: job
# FAULT_JOB fails late (after later jobs' answers are in), ends as a shell does for a command
# not found, is killed by a signal, stops itself (SIGSTOP), always or once, or is slow (a moment, within any time-out); GNU parallel's, from a parallel of the
# test's own that stops once its work is done (FAULT_PARALLEL). A signal is sent once the first
# answers are out; the line must then name the last case whose answer is out (@LAST@ in a row),
# or the cases between which the answers end, and they must. A line that names the first case
# whose answer could not be written names one past those out (@NEXT@), or, where a reader went
# away, one that the pipe between could have held. SIG:parallel sends it to GNU
# parallel itself instead, the run's child of that name; SIG:early sends it while the only jobs
# running are the early ones the run started itself; A+B sends B a second after A;
# ignored:SIG starts the run with SIG ignored. A row of several signals runs once with
# each, its status 128+N and @SIG@ its name.
# PARALLEL_FAULTS_ONLY=REGEX runs the rows whose names match.
#
# Usage: tests/parallel_faults.sh FREECELLS_PARALLEL PRODUCT_DIR (freecells and freecells-job).
# Needs GNU parallel; without it, says so and exits 77 (CTest's skip).
set -uo pipefail
program=$(realpath "$1")
product=$(realpath "$2")
command -v parallel >/dev/null || {
  echo "parallel_faults: GNU parallel is not installed" >&2
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mark=FREECELLS_PARALLEL_FAULTS=$work

# --- The inputs: 2*10^6 tiny cases (12 MB, so that later jobs' answers fill any pipe), 10^6
# small ones counted in the process, and a mixed stream whose dear case is dealt into parts.
awk 'BEGIN { srand(3); for (i = 0; i < 2e6; i++) printf "%d %d 0\n", 1 + int(rand() * 8), 1 + int(rand() * 8); print "0 0 0" }' >"$work/tiny"
head -c 6000000 "$work/tiny" >"$work/small"
echo "0 0 0" >>"$work/small"
awk 'BEGIN { srand(39)
  for (c = 0; c < 600; c++) {
    if (c == 150) { w = 2147483647; h = 2147483647; k = 30000 }
    else if (c % 10 == 0) { w = 1000000; h = 1000000; k = 2000 }
    else { w = 8; h = 8; k = 1 + c % 8 }
    print w, h, k
    for (j = 0; j < k; j++) printf "%d %d\n", 1 + int(rand() * w), 1 + int(rand() * h)
  }
  print "0 0 0" }' >"$work/mixed"
for input in tiny small mixed; do "$product/freecells" <"$work/$input" >"$work/$input.expected"; done

# --- The job program with a fault (FAULT_JOB, FAULT_DOES), else the real one.
mkdir "$work/faulty"
cat >"$work/faulty/freecells-job" <<EOF
#!/bin/sh
job=\$1
[ "\$1" = --bytes ] && job=\$3
if [ "\$job" = "\${FAULT_JOB:-}" ]; then
  case \$FAULT_DOES in
  fail-late) sleep 1; exit 1 ;;
  not-found) exit 127 ;;
  killed) kill -XFSZ \$\$ ;;
  slow) sleep 0.8 ;;
  stop) kill -STOP \$\$ ;;
  stop-once) mkdir "$work/stopped" 2>/dev/null && kill -STOP \$\$ ;;
  esac
fi
exec "$product/freecells-job" "\$@"
EOF
chmod +x "$work/faulty/freecells-job"
mkdir "$work/other-release"
cat >"$work/other-release/freecells-job" <<EOF
#!/bin/sh
"$product/freecells-job" "\$@" | sed 's/^= \([0-9]* [0-9]*\) .*/= \1 0.9-0123456789abcdef/'
EOF
chmod +x "$work/other-release/freecells-job"
path=$work/faulty:$product:$PATH
# GNU parallel that, its work done and every answer passed on, stops (FAULT_PARALLEL=stop), or
# first closes its output (close-and-stop), instead of ending.
mkdir "$work/parallel-stops"
cat >"$work/parallel-stops/parallel" <<EOF
#!/bin/sh
$(command -v parallel) "\$@"
[ "\$FAULT_PARALLEL" = close-and-stop ] && exec >&-
kill -STOP \$\$
EOF
chmod +x "$work/parallel-stops/parallel"
mkdir "$work/readonly"
chmod 555 "$work/readonly"
# GNU parallel's own settings, which must not change the jobs' lines or their output.
mkdir -p "$work/settings" "$work/home/.parallel"
for config in "$work/settings/config" "$work/home/.parallel/config"; do
  printf '%s\n' --tag --dry-run -u '--tagstring X' >"$config"
done
touch "$work/settings/will-cite" "$work/home/.parallel/will-cite"
# The run with its first mkdir(2) failing (ENOENT, as for a TMPDIR removed since the run's start,
# which tried TMPDIR with an unnamed file): the run's directory, made as GNU parallel is to start.
# A row's environment names it as wrap=first-mkdir-fails.
cat >"$work/first-mkdir-fails" <<EOF
#!/bin/sh
command -v strace >/dev/null || { echo "parallel_faults: strace is not installed" >&2; exit 99; }
exec strace -qq -o /dev/null -e trace=mkdir -e inject=mkdir:error=ENOENT:when=1 "\$@"
EOF
chmod +x "$work/first-mkdir-fails"
# PATH with every tool the run needs but one: freecells-job, or timeout(1).
mkdir "$work/no-job" "$work/no-timeout"
for tool in parallel perl sh env; do
  ln -s "$(command -v "$tool")" "$work/no-timeout/$tool"
  ln -s "$(command -v "$tool")" "$work/no-job/$tool"
done
ln -s "$(command -v timeout)" "$work/no-job/timeout"
ln -s "$product/freecells-job" "$work/no-timeout/freecells-job"

# A pipe that pauses: its first half (jobs sent, parallel waiting for its next line), then the
# rest after a pause longer than the bound on parallel's silence for a job with --timeout 1.
paused_feed() {
  head -c 6000000 "$1"
  sleep 25
  tail -c +6000001 "$1"
}

# --- The table. Columns, split at '|': fault | input (<NAME: through a pipe, <~NAME: one that
# pauses) | arguments | environment | stdout (file, closed, full, head: a reader that takes one
# line and goes, takes3mb: one that takes 3 MB and goes, stalls: one that stops reading for 3 s
# after its first 100 kB, limited:N: a file under a file size limit of N blocks of 1 kB, which
# must then hold as much of freecells' output as the limit lets in). A --bar row's stderr may
# begin with the bar's line. | signal sent
# mid-run (-: none) | status | stderr (an extended regular expression for its one line; empty:
# nothing) | deadline in seconds | stdout holds (prefix, whole, none) | tries.
rows=(
  "the reader gone, through GNU parallel|tiny|--spread -j 4||head|-|141||10|prefix|100"
  "the reader gone, counted here|small|||head|-|141||10|prefix|3"
  "a job failing with later answers pending|tiny|--spread -j 4|FAULT_JOB=1 FAULT_DOES=fail-late|file|-|1|^freecells-parallel: job 1 \(cases 1\.\.[0-9]+\) on this machine failed: it ended with status 1\$|10|prefix|3"
  "a job stopped|mixed|--spread -j 4 --timeout 2|FAULT_JOB=3 FAULT_DOES=stop|file|-|1|^freecells-parallel: job 3 \(case.*\) on this machine failed: it ran past its time-out of 2 s\$|20|prefix|1"
  "a job stopped, retried|mixed|--spread -j 4 --timeout 2 --retries 2|FAULT_JOB=3 FAULT_DOES=stop-once|file|-|0||20|whole|1"
  "standard output closed, counted here|small|||closed|-|1|^freecells-parallel: cannot write the result of case 1: Bad file descriptor\$|10|none|1"
  "standard output closed, from a pipe|<small|||closed|-|1|^freecells-parallel: cannot write the result of case 1: Bad file descriptor\$|10|none|1"
  "standard output closed, through GNU parallel|mixed|--spread -j 4||closed|-|1|^freecells-parallel: cannot write the result of case 1: Bad file descriptor\$|10|none|1"
  "standard output full, counted here|small|||full|-|1|^freecells-parallel: cannot write the result of case 1: No space left on device\$|10|none|1"
  "standard output full, through GNU parallel|tiny|--spread -j 4||full|-|1|^freecells-parallel: cannot write the result of case 1: No space left on device\$|10|none|1"
  "TMPDIR relative|mixed|--spread -j 4|TMPDIR=tmp|file|-|0||20|whole|1"
  "TMPDIR missing|mixed|--spread -j 4|TMPDIR=$work/missing|file|-|1|^freecells-parallel: cannot make the run's files in TMPDIR \($work/missing\): No such file or directory\$|10|none|1"
  "TMPDIR missing, counted here|small||TMPDIR=$work/missing|file|-|1|^freecells-parallel: cannot make the run's files in TMPDIR \($work/missing\): No such file or directory\$|10|none|1"
  "TMPDIR missing, from a pipe|<mixed|--spread -j 4|TMPDIR=$work/missing|file|-|1|^freecells-parallel: cannot make the run's files in TMPDIR \($work/missing\): No such file or directory\$|10|none|1"
  "TMPDIR removed as GNU parallel is to start|mixed|--spread -j 4|wrap=first-mkdir-fails ASAN_OPTIONS=detect_leaks=0|file|-|0|^freecells-parallel: cannot make the run's files in TMPDIR \($work/tmp\): No such file or directory; counting in this process\$|30|whole|1"
  "TMPDIR unwritable|mixed|--spread -j 4|TMPDIR=/sys|file|-|1|^freecells-parallel: cannot make the run's files in TMPDIR \(/sys\): (Operation not permitted)?(Permission denied)?\$|10|none|1"
  "--bar, counted here|small|--bar||file|-|0|freecells-parallel: 100% of the work planned \([0-9]+ of [0-9]+ jobs\)\$|10|whole|1"
  "\$PARALLEL --tag|mixed|--spread -j 4|PARALLEL=--tag|file|-|0||20|whole|1"
  "\$PARALLEL -u|mixed|--spread -j 4|PARALLEL=-u|file|-|0||20|whole|1"
  "\$PARALLEL --dry-run|mixed|--spread -j 4|PARALLEL=--dry-run|file|-|0||20|whole|1"
  "a part from another release, with --retries|mixed|--spread -j 4 --retries 3|PATH=$work/other-release:$product:$PATH|file|-|1|^freecells-parallel: job [0-9]+ \(case 151, part 1 of [0-9]+\) on this machine failed: its part was dealt by another release \(fingerprint 0\.9-0123456789abcdef, here .*\): parts add up only when every host runs the same release\$|20|prefix|1"
  "SIGINT|mixed|--spread -j 4||file|INT|130|^freecells-parallel: stopped by SIGINT; the answers end after case @LAST@\$|10|prefix|1"
  "SIGTERM|mixed|--spread -j 4||file|TERM|143|^freecells-parallel: stopped by SIGTERM; the answers end after case @LAST@\$|10|prefix|1"
  "SIGHUP|mixed|--spread -j 4||file|HUP|129|^freecells-parallel: stopped by SIGHUP; the answers end after case @LAST@\$|10|prefix|1"
  "SIGQUIT|mixed|--spread -j 4||file|QUIT|131|^freecells-parallel: stopped by SIGQUIT; the answers end after case @LAST@\$|10|prefix|1"
  "GNU parallel stopped|mixed|--spread -j 4 --timeout 1|FAULT_JOB=3 FAULT_DOES=slow|file|STOP:parallel|1|^freecells-parallel: GNU parallel gave no answer for 22 s while job [23] \(case[^)]*\) was outstanding; stopped\$|40|prefix|1"
  "GNU parallel waiting on a pipe that pauses|<~tiny|--spread -j 4 --timeout 1||file|-|0||40|whole|1"
  "SIGINT, counted here|small|||file|INT|130|^freecells-parallel: stopped by SIGINT; the answers end after case @LAST@\$|10|prefix|1"
  "every other signal that ends a process, sent|mixed|--spread -j 4||file|USR1 USR2 ALRM VTALRM PROF XCPU XFSZ PIPE IO PWR STKFLT ABRT RTMIN RTMAX|128+N|^freecells-parallel: stopped by @SIG@; the answers end after case @LAST@\$|10|prefix|1"
  "the reader gone, SIGPIPE ignored from the start|tiny|--spread -j 4||head|ignored:PIPE|1|^freecells-parallel: cannot write the result of case [0-9]+: Broken pipe\$|10|prefix|3"
  "the reader gone after 3 MB, SIGPIPE ignored from the start|tiny|--spread -j 4||takes3mb|ignored:PIPE|1|^freecells-parallel: cannot write the result of case [0-9]+: Broken pipe\$|10|prefix|3"
  "the processor's faults, sent by kill|mixed|--spread -j 4||file|SEGV BUS FPE ILL TRAP SYS|128+N|^freecells-parallel: stopped by @SIG@; the answers end after case @LAST@\$|10|prefix|1"
  "a file size limit (ulimit -f), through GNU parallel|tiny|--spread -j 4||limited:100|-|153|^freecells-parallel: cannot write the result of case @NEXT@: File too large\$|10|prefix|1"
  "a file size limit (ulimit -f), counted here|small|||limited:100|-|153|^freecells-parallel: cannot write the result of case @NEXT@: File too large\$|10|prefix|1"
  "a file size limit (ulimit -f), from a pipe|<tiny|--spread -j 4||limited:100|-|153|^freecells-parallel: cannot write the result of case @NEXT@: File too large\$|10|prefix|1"
  "a file size limit (ulimit -f) the answers fit in, from a pipe|<mixed|--spread -j 4||limited:4096|-|0|^freecells-parallel: a file size limit is set \(ulimit -f\), which GNU parallel's files of the jobs' answers would pass; counting in this process\$|30|whole|1"
  "a file size limit (ulimit -f), SIGXFSZ ignored from the start|tiny|--spread -j 4||limited:100|ignored:XFSZ|1|^freecells-parallel: cannot write the result of case @NEXT@: File too large\$|10|prefix|1"
  "a file size limit (ulimit -f) the answers fit in|mixed|--spread -j 4||limited:4096|-|0|^freecells-parallel: a file size limit is set \(ulimit -f\), which GNU parallel's files of the jobs' answers would pass; counting in this process\$|30|whole|1"
  "a stop signal once counting here has begun, PATH without timeout|tiny|--spread -j 4|PATH=$work/no-timeout|file|INT|130|^freecells-parallel: stopped by SIGINT; the answers end after case @LAST@\$|10|prefix|1"
  "standard output full, PATH without timeout|mixed|--spread -j 4|PATH=$work/no-timeout|full|-|1|^freecells-parallel: cannot write the result of case 1: No space left on device\$|20|none|1"
  "--bar, a stop signal|tiny|--spread -j 4 --bar||file|INT|130|^freecells-parallel: stopped by SIGINT; the answers end after case @LAST@\$|10|prefix|3"
  "--bar, counted here, a stop signal|small|--bar||file|INT|130|^freecells-parallel: stopped by SIGINT; the answers end after case @LAST@\$|10|prefix|1"
  "a stop signal while a write of the answers stalls|tiny|--spread -j 4||stalls|TERM|143|^freecells-parallel: stopped by SIGTERM; a write of the answers stalled: between [0-9]+ and [0-9]+ cases are out\$|10|prefix|3"
  "the run stopped (SIGTSTP), then SIGCONT|mixed|--spread -j 4||file|TSTP+CONT|0||20|whole|1"
  "the run stopped (SIGSTOP), then SIGCONT|mixed|--spread -j 4||file|STOP+CONT|0||20|whole|1"
  "the run killed (SIGKILL)|mixed|--spread -j 4||file|KILL|137||10|prefix|1"
  "GNU parallel stopped after its last answer|mixed|--spread -j 4|PATH=$work/parallel-stops:$path FAULT_PARALLEL=stop|file|-|1|^freecells-parallel: the answers are complete, but GNU parallel had not ended 10 s after its last answer; stopped\$|30|whole|1"
  "GNU parallel stopped after closing its output|mixed|--spread -j 4|PATH=$work/parallel-stops:$path FAULT_PARALLEL=close-and-stop|file|-|1|^freecells-parallel: the answers are complete, but GNU parallel had not ended 10 s after its last answer; stopped\$|30|whole|1"
  "SHELL=/bin/sh|mixed|--spread -j 4|SHELL=/bin/sh|file|-|0||20|whole|1"
  "a SHELL that does not exist|mixed|--spread -j 4|SHELL=$work/no-such-shell|file|-|0||20|whole|1"
  "a PARALLEL_SHELL that does not exist|mixed|--spread -j 4|PARALLEL_SHELL=$work/no-such-shell|file|-|0||20|whole|1"
  "GNU parallel's own settings (PARALLEL_HOME, ~/.parallel/config)|mixed|--spread -j 4|PARALLEL_HOME=$work/settings HOME=$work/home|file|-|0||20|whole|1"
  "PATH without freecells-job|mixed|--spread -j 4|PATH=$work/no-job|file|-|0|^freecells-parallel: cannot run the jobs through GNU parallel: freecells-job is not on PATH; counting in this process\$|20|whole|1"
  "PATH without timeout|mixed|--spread -j 4|PATH=$work/no-timeout|file|-|0|^freecells-parallel: cannot run the jobs through GNU parallel: timeout is not on PATH; counting in this process\$|20|whole|1"
  "odd locale settings|mixed|--spread -j 4|LC_ALL=xx_YY.NOPE LANG=tr_TR.UTF-8 LC_NUMERIC=de_DE.UTF-8|file|-|0||20|whole|1"
  "a HOME that is not writable|mixed|--spread -j 4|HOME=$work/readonly|file|-|0||20|whole|1"
  "a program a job runs not found there (status 127)|mixed|--spread -j 4|FAULT_JOB=3 FAULT_DOES=not-found|file|-|1|^freecells-parallel: job 3 \(case.*\) on this machine failed: it ended with status 127: a program it runs \(timeout, freecells-job\) was not found there\$|20|prefix|1"
  "a job killed by a signal (SIGXFSZ, as a file size limit sends)|mixed|--spread -j 4|FAULT_JOB=3 FAULT_DOES=killed|file|-|1|^freecells-parallel: job 3 \(case.*\) on this machine failed: it was killed by signal $(kill -l XFSZ)\$|20|prefix|1"
  "a job slow within its time-out|mixed|--spread -j 4 --timeout 2|FAULT_JOB=3 FAULT_DOES=slow|file|-|0||20|whole|1"
  "an early job (one of the first round, started before GNU parallel's first) killed by a signal|mixed|--spread -j 4|FAULT_JOB=1 FAULT_DOES=killed|file|-|1|^freecells-parallel: job 1 \(case.*\) on this machine failed: it was killed by signal $(kill -l XFSZ)\$|20|none|1"
  "an early job stopped past its time-out|mixed|--spread -j 4 --timeout 2|FAULT_JOB=1 FAULT_DOES=stop|file|-|1|^freecells-parallel: job 1 \(case.*\) on this machine failed: it ran past its time-out of 2 s\$|20|none|1"
  "an early job stopped, retried|mixed|--spread -j 4 --timeout 2 --retries 2|FAULT_JOB=1 FAULT_DOES=stop-once|file|-|0||20|whole|1"
  "an early job failing with later answers pending|tiny|--spread -j 4|FAULT_JOB=1 FAULT_DOES=fail-late|file|-|1|^freecells-parallel: job 1 \(cases 1\.\.[0-9]+\) on this machine failed: it ended with status 1\$|10|none|3"
  "a stop signal while only early jobs run|mixed|--spread -j 4|FAULT_JOB=1 FAULT_DOES=slow|file|TERM:early|143|^freecells-parallel: stopped by SIGTERM; no answer was out\$|10|none|3"
  "the run killed (SIGKILL) while only early jobs run|mixed|--spread -j 4|FAULT_JOB=1 FAULT_DOES=slow|file|KILL:early|137||10|none|5"
)
# Rows that fail today, kept out of the run until fixed (PARALLEL_FAULTS_ALL=1 runs them).
failing_today=(
)

failed=0 passed=0
fail() {
  echo "parallel_faults: $*" >&2
  failed=$((failed + 1))
}

# Runs one row once; its outcome in $status, $elapsed (ms), $work/out and $work/err.
run_once() { # run_once INPUT ARGUMENTS ENVIRONMENT STDOUT SIGNAL DEADLINE
  local input=$1 stdout=$4 signal=$5 deadline=$6 pid
  local -a arguments environment
  read -r -a arguments <<<"$2"
  read -r -a environment <<<"$3"
  # wrap=NAME: the run under $work/NAME.
  local -a wrap=()
  for ((i = 0; i < ${#environment[@]}; i++)); do
    if [ "${environment[i]#wrap=}" != "${environment[i]}" ]; then
      wrap=("$work/${environment[i]#wrap=}")
      unset 'environment[i]'
    fi
  done
  local feed=cat
  if [ "${input:0:2}" = "<~" ]; then
    feed="paused_feed $work/${input:2}"
  elif [ "${input:0:1}" = "<" ]; then
    feed="cat $work/${input:1}"
  else
    arguments+=("$work/$input")
  fi
  rm -rf "$work/out" "$work/err" "$work/stopped" "$work/tmp" "$work/pipe" "$work/read-all"
  mkdir "$work/tmp"
  local start=$EPOCHREALTIME
  (
    cd "$work" || exit 99
    # Signals as a shell at a terminal leaves them, not as a background job does.
    trap - INT QUIT
    export TMPDIR=$work/tmp PATH=$path
    # The input named after "<" comes through a pipe.
    exec < <($feed)
    # Started with SIGPIPE ignored, as some callers start their children.
    [ "${signal#ignored:}" != "$signal" ] && trap '' "${signal#ignored:}"
    # A processor's fault that the run ends by dumps no core here.
    ulimit -c 0
    # Every process of the run carries the mark, to be looked for once it has ended.
    local -a run=(env "$mark" "${environment[@]}" "${wrap[@]}" "$program" "${arguments[@]}")
    case $stdout in
    file) exec "${run[@]}" >"$work/out" 2>"$work/err" ;;
    limited:*)
      ulimit -f "${stdout#limited:}"
      exec "${run[@]}" >"$work/out" 2>"$work/err"
      ;;
    closed) exec "${run[@]}" 2>"$work/err" >&- ;;
    full) exec "${run[@]}" 2>"$work/err" >/dev/full ;;
    head | takes3mb | stalls)
      mkfifo "$work/pipe"
      if [ "$stdout" = head ]; then
        head -1 <"$work/pipe" >"$work/out" &
      elif [ "$stdout" = takes3mb ]; then
        head -c 3000000 <"$work/pipe" >"$work/out" &
      else
        { head -c 100000 && sleep 3 && cat && touch "$work/read-all"; } <"$work/pipe" >"$work/out" &
      fi
      exec "${run[@]}" 2>"$work/err" >"$work/pipe"
      ;;
    esac
  ) &
  pid=$!
  local sent='' ms=$((deadline * 1000)) settle=0
  status=''
  while kill -0 "$pid" 2>/dev/null; do
    elapsed=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
    # SIG:early is sent to the run once it has started an early job of its own (a child of it
    # named freecells-job), before any answer is out; any other signal once the first answers are.
    local trigger=''
    if [ "${signal%:early}" != "$signal" ]; then
      [ -z "$sent" ] && pgrep -x freecells-job -P "$pid" >/dev/null && trigger=1
    elif [ -s "$work/out" ]; then
      trigger=1
    fi
    if [ "$signal" != - ] && [ "${signal#ignored:}" = "$signal" ] && [ -z "$sent" ] && [ -n "$trigger" ]; then
      local first=${signal%+*}
      case $first in
      *:parallel) kill "-${first%:parallel}" "$(pgrep -x parallel -P "$pid")" ;;
      *:early) kill "-${first%:early}" "$pid" ;;
      *) kill "-$first" "$pid" ;;
      esac
      sent=$elapsed
    fi
    # A+B: B a second after A (a stop, then SIGCONT).
    if [ "${signal#*+}" != "$signal" ] && [ -n "$sent" ] && ((elapsed > sent + 1000)); then
      kill "-${signal#*+}" "$pid"
      signal=-
    fi
    if ((elapsed > ms)); then
      # Hung: the run, GNU parallel and its jobs are ended here.
      pkill -KILL -P "$(pgrep -d, -P "$pid")" 2>/dev/null
      pkill -KILL -P "$pid" 2>/dev/null
      kill -KILL "$pid" 2>/dev/null
      status=hung
      break
    fi
    sleep 0.02
  done
  local code=0
  { wait "$pid"; } 2>/dev/null || code=$?
  [ -n "$status" ] || status=$code
  elapsed=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
  wait
  # The stalled reader reads on after the run.
  while [ "$stdout" = stalls ] && [ ! -e "$work/read-all" ] && ((settle++ < 200)); do sleep 0.05; done
  # No process of the run outlives it by more than a moment (GNU parallel, timeout, the jobs).
  left=''
  for ((settle = 0; settle < 100; settle++)); do
    left=$(grep -lsz "^$mark\$" /proc/[0-9]*/environ | cut -d/ -f3 | tr '\n' ' ')
    [ -z "$left" ] && break
    sleep 0.05
  done
  [ -z "$left" ] || xargs kill -KILL <<<"$left" 2>/dev/null
}

# How freecells-parallel names signal number N: SIGRTMIN+K past glibc's SIGRTMIN (34).
signal_name() {
  if (($1 == 29)); then
    echo "SIG(IO|POLL)"  # one signal, two names
  elif (($1 >= 34)); then
    echo "SIGRTMIN$( (($1 > 34)) && echo "\\+$(($1 - 34))")"
  else
    echo "SIG$(kill -l "$1")"
  fi
}

for row in "${rows[@]}"; do
  IFS='|' read -r name input arguments environment stdout signals want_status_row want_line_row deadline holds tries <<<"$row"
  today=''
  for known in "${failing_today[@]}"; do [ "$known" = "$name" ] && today=1; done
  # PARALLEL_FAULTS_ONLY=REGEX runs only the rows whose names match it.
  [[ $name =~ ${PARALLEL_FAULTS_ONLY:-} ]] || continue
  if [ -n "$today" ] && [ -z "${PARALLEL_FAULTS_ALL:-}" ]; then
    echo "parallel_faults: SKIPPED (fails today): $name"
    continue
  fi
  expected=$work/${input#<}
  expected=${expected/\~/}.expected
  slowest=0 ok=1
  # A row of several signals is run once with each (128+N its status, @SIG@ its name).
  read -r -a each <<<"$signals"
  ((${#each[@]} > 1)) && tries=${#each[@]}
  for ((try = 1; try <= tries; try++)); do
    signal=${each[$(((try - 1) % ${#each[@]}))]}
    number=''
    last=${signal##*+}
    [[ $signal =~ ^[A-Z] ]] && number=$(kill -l "${last%%:*}")
    want_status=${want_status_row/128+N/$((128 + number))}
    want_line=$want_line_row
    [ -n "$number" ] && want_line=${want_line//@SIG@/$(signal_name "$number")}
    # (The shell's word on a run that a signal ended is not wanted.)
    run_once "$input" "$arguments" "$environment" "$stdout" "$signal" "$deadline" 2>/dev/null
    ((elapsed > slowest)) && slowest=$elapsed
    what="$name (try $try${signal:+, $signal})"
    err=$(cat "$work/err" 2>/dev/null)
    touch "$work/out"
    out_lines=$(wc -l <"$work/out")
    line_pattern=${want_line//@LAST@/$out_lines}
    line_pattern=${line_pattern//@NEXT@/$((out_lines + 1))}
    # A --bar row's bar, on a line of its own before the last line.
    bar=$'^(\rfreecells-parallel: [0-9]+% of the work planned \([0-9]+ of [0-9]+ jobs\))+$'
    if [[ " $arguments " == *" --bar "* && $err == *$'\n'* && ${err%%$'\n'*} =~ $bar ]]; then
      err=${err#*$'\n'}
    fi
    # The first case not written: past those out, and within what a pipe between (64 kB) and its
    # reader's buffer could have taken of answers of at least 2 bytes.
    unwritten_ok=1
    if [[ $err =~ cannot\ write\ the\ result\ of\ case\ ([0-9]+): ]]; then
      unwritten=${BASH_REMATCH[1]}
      ((unwritten > out_lines && unwritten <= out_lines + 1 + 65536)) || unwritten_ok=''
    fi
    # Under a file size limit, as much of freecells' output as the limit lets in.
    limit_bytes=$(stat -c %s "$expected")
    [ "${stdout#limited:}" != "$stdout" ] && ((${stdout#limited:} * 1024 < limit_bytes)) && limit_bytes=$((${stdout#limited:} * 1024))
    # A line that names the cases between which the answers end: they must.
    at_least=$out_lines at_most=$out_lines
    [[ $err =~ between\ ([0-9]+)\ and\ ([0-9]+)\ cases ]] && at_least=${BASH_REMATCH[1]} at_most=${BASH_REMATCH[2]}
    if [ -n "$left" ]; then
      fail "$what: processes of the run outlived it: $left"
      ok=''
    elif [ "$status" != "$want_status" ]; then
      fail "$what: status $status, not $want_status; stderr: $err"
      ok=''
    elif [ -z "$want_line" ] && [ -n "$err" ]; then
      fail "$what: stderr not empty: $err"
      ok=''
    elif [ -n "$want_line" ] && { [ "$(printf '%s\n' "$err" | wc -l)" != 1 ] || ! grep -Eq "$line_pattern" <<<"$err"; }; then
      fail "$what: stderr is not one line like /$line_pattern/: $err"
      ok=''
    elif [ -z "$unwritten_ok" ]; then
      fail "$what: the case named is not the first whose answer did not go out ($out_lines lines out): $err"
      ok=''
    elif [ "${stdout#limited:}" != "$stdout" ] && [ "$(stat -c %s "$work/out")" != "$limit_bytes" ]; then
      fail "$what: $(stat -c %s "$work/out") bytes are out, not the $limit_bytes the file size limit lets in"
      ok=''
    elif ((out_lines < at_least || out_lines > at_most)); then
      fail "$what: $out_lines lines are out, not between $at_least and $at_most: $err"
      ok=''
    elif [ "$holds" = whole ] && ! cmp -s "$work/out" "$expected"; then
      fail "$what: the output is not freecells' whole output"
      ok=''
    elif [ "$holds" = prefix ] && ! cmp -s "$work/out" <(head -c "$(stat -c %s "$work/out")" "$expected"); then
      fail "$what: the output is not a prefix of freecells'"
      ok=''
    elif [ "$holds" = none ] && [ -s "$work/out" ]; then
      fail "$what: the output is not empty"
      ok=''
    elif [ -n "$(ls -A "$work/tmp")" ]; then
      fail "$what: left files in TMPDIR: $(ls -A "$work/tmp")"
      ok=''
    fi
    [ -n "$ok" ] || break
  done
  if [ -n "$ok" ]; then
    passed=$((passed + 1))
    echo "parallel_faults: ok: $name ($tries tries, slowest $((slowest))ms of ${deadline}s)"
  fi
done
echo "parallel_faults: $passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
