#!/bin/sh
# The optimised program on processors without our vector units, under QEMU's user-mode
# emulation: Haswell (AVX2 without AVX-512: the AVX2 merges), Nehalem (x86-64-v2: popcount,
# no AVX) and qemu64 (baseline x86-64, no popcount). The run-time choice must fall back to
# the copies each has, and every line must equal the native run's, on the shipped example and
# on a stream of boards of every shape the count tells apart (one-word boards, bitset and
# hashed sets, narrow and wide giant sides, the largest square).
# Usage: tests/emulated_cpus.sh BINARY SOURCE_DIR
set -eu
binary=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# W H K for each case; the pieces are drawn by awk, the same for every run of one stream.
awk 'BEGIN {
  srand(18)
  n = split("3 3 1|8 8 8|1 5 2|2 7 3|-5 -7 2|46341 46341 0|100 100 50|1000 1000 300|70000 70000 2000|10000 2147483647 300|30 2147483647 100|2147483647 3 50|2147483647 1000 300|100000 10000000 1000|1000000 1000000 3000|2147483647 2147483647 3000", shapes, "|")
  for (i = 1; i <= n; i++) {
    split(shapes[i], s, " ")
    print s[1], s[2], s[3]
    for (j = 0; j < s[3]; j++) {
      printf "%d %d\n", 1 + int(rand() * (s[1] > 0 ? s[1] : 1)), 1 + int(rand() * (s[2] > 0 ? s[2] : 1))
    }
  }
  print "0 0 0"
}' >"$work/stream"

for input in "$source_dir/examples/cases.txt" "$work/stream"; do
  "$binary" <"$input" >"$work/native"
  for cpu in Haswell Nehalem qemu64; do
    # QEMU warns on stderr of the Haswell features it cannot emulate (none that we use).
    if ! qemu-x86_64 -cpu "$cpu" "$binary" <"$input" >"$work/$cpu" 2>"$work/$cpu.err"; then
      cat "$work/$cpu.err" >&2
      echo "failed under -cpu $cpu on $input" >&2
      exit 1
    fi
    if ! cmp -s "$work/native" "$work/$cpu"; then
      echo "output under -cpu $cpu differs from the native run on $input" >&2
      exit 1
    fi
  done
done
echo "same output natively and under -cpu Haswell, Nehalem and qemu64 ($(wc -l <"$work/native") cases)"
