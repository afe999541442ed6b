#!/bin/sh
# Writes a case stream of boards of every shape the count tells apart (one-word boards, bitset
# and hashed sets, narrow and wide giant sides, the largest square), ended by 0 0 0: W H K for
# each case, the pieces drawn by awk, the same for every run.
# Usage: tests/sixteen_shapes.sh > stream
exec awk 'BEGIN {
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
}'
