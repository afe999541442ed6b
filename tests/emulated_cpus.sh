#!/bin/sh
# The optimised program on processors without our vector units, under QEMU's user-mode
# emulation: Haswell (AVX2 without AVX-512: the AVX2 merges), Nehalem (x86-64-v2: popcount,
# no AVX) and qemu64 (baseline x86-64, no popcount). The run-time choice must fall back to
# the copies each has, and every line must equal the native run's, on the shipped example and
# on a stream of boards of every shape the count tells apart (one-word boards, bitset and
# hashed sets, narrow and wide giant sides, the largest square). With CHOSEN_COPIES
# (tests/chosen_copies.cpp), the copies chosen under -cpu Haswell must be those the AVX2-only
# kind (-DFREECELLS_AVX2_ONLY=ON, which times the bench pages' AVX2 tables) chooses natively.
# Usage: tests/emulated_cpus.sh BINARY SOURCE_DIR [CHOSEN_COPIES]
set -eu
binary=$1
source_dir=$2
chosen_copies=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh "$source_dir/tests/sixteen_shapes.sh" >"$work/stream"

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

# (Only where this processor has AVX2 itself: elsewhere its AVX2-only kind is what it has.)
if [ -n "$chosen_copies" ] && grep -qw avx2 /proc/cpuinfo; then
  "$chosen_copies" --as-avx2-only >"$work/avx2-only"
  qemu-x86_64 -cpu Haswell "$chosen_copies" >"$work/haswell" 2>"$work/haswell.err"
  if ! cmp -s "$work/avx2-only" "$work/haswell"; then
    echo "the AVX2-only kind chooses other copies than -cpu Haswell:" >&2
    paste "$work/avx2-only" "$work/haswell" >&2
    exit 1
  fi
  echo "the AVX2-only kind chooses what -cpu Haswell does: $(tr '\n' ' ' <"$work/haswell")"
fi
