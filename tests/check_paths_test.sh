#!/usr/bin/env bash
# tools/check_paths on a small tree of its own: the paths a doc and the comments name, each
# kind that must be found (under a top folder, relative to a folder above, a "*", a value's
# placeholder, a ":LINE" after it) and each that must be reported, one a line, while words of
# the code and the build's files are left alone; then the tree with the missing files made,
# which passes. Usage: tests/check_paths_test.sh SOURCE_DIR
set -euo pipefail
check=$1/tools/check_paths
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() {
  echo "check_paths_test: $*" >&2
  exit 1
}

mkdir -p "$tree/board/count/ways" "$tree/tests" "$tree/docs" "$tree/bench"
touch "$tree/tests/board_test.cpp" "$tree/board/count/ways/way_table.hpp" \
  "$tree/bench/surface-100.png"
cat >"$tree/board/count/count.hpp" <<'EOF'
// Tested: tests/board_test.cpp:12, tests/gone_test.cpp; the table in ways/way_table.hpp.
// Its rooms (board/count/ways/, ways/*.hpp, count/ways/way_table.hpp) and ways/lost.cpp.
const char* kName = "tests/not_a_comment.cpp";  // W/2 cells, and/or
EOF
cat >"$tree/docs/guide.md" <<'EOF'
See `docs/history.md`, `bench/surface-K.png` and build/test/made_by_a_build.txt.
As tests/board_test.cpp.
EOF
cat >"$tree/bench/run" <<'EOF'
#!/bin/sh
out=bench/not_a_comment.md # writes bench/results.md
EOF

expected="bench/run:2: bench/results.md
board/count/count.hpp:1: tests/gone_test.cpp
board/count/count.hpp:2: ways/lost.cpp
docs/guide.md:1: docs/history.md"
if got=$(bash "$check" "$tree" 2>/dev/null); then fail "passed with paths missing"; fi
[[ $got == "$expected" ]] || fail "reported:"$'\n'"$got"$'\n'"where due:"$'\n'"$expected"

touch "$tree/bench/results.md" "$tree/tests/gone_test.cpp" "$tree/board/count/ways/lost.cpp" \
  "$tree/docs/history.md"
got=$(bash "$check" "$tree" 2>&1) || fail "failed with every path there:"$'\n'"$got"
