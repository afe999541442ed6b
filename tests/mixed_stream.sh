#!/bin/sh
# A mixed stream for the tests past one process: CASES cases from the seed SEED, mostly light
# (8x8, 1 to 8 pieces), every tenth heavy (10^6 x 10^6, 2000 pieces), and from case 150 every
# 300th dear (the largest square, 30000 pieces: dealt into parts), then the terminator.
# Usage: tests/mixed_stream.sh SEED CASES (used by tests/parallel_lines.sh, tests/cluster_faults.sh)
awk -v seed="$1" -v cases="$2" 'BEGIN {
  srand(seed)
  for (c = 0; c < cases; c++) {
    if (c % 300 == 150) { w = 2147483647; h = 2147483647; k = 30000 }
    else if (c % 10 == 0) { w = 1000000; h = 1000000; k = 2000 }
    else { w = 8; h = 8; k = 1 + c % 8 }
    print w, h, k
    for (j = 0; j < k; j++) printf "%d %d\n", 1 + int(rand() * w), 1 + int(rand() * h)
  }
  print "0 0 0"
}'
