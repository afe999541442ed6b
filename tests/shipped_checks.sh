#!/bin/sh
# What a user or a packager meets outside the program's own behaviour, one check per call:
#   example BINARY SOURCE_DIR     the shipped example gives its expected lines
#   man PAGE                      the man page renders without a single warning
#   install BUILD_DIR SOURCE_DIR  the install rules stage a program that runs the example
set -eu
check=$1
shift
case $check in
example)
  out=$(mktemp)
  trap 'rm -f "$out"' EXIT
  "$1" <"$2/examples/cases.txt" >"$out"
  cmp "$out" "$2/examples/cases.expected"
  ;;
man)
  command -v groff >/dev/null || { echo "groff is not installed" >&2; exit 1; }
  warnings=$(groff -man -ww -z "$1" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$warnings" >&2
    exit 1
  fi
  ;;
install)
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  cmake --install "$1" --prefix "$stage" >/dev/null
  test -f "$stage/share/man/man1/freecells.1.gz"
  test -f "$stage/share/doc/freecells/copyright"
  test -f "$stage/share/doc/freecells/changelog.gz"
  "$stage/bin/freecells" <"$2/examples/cases.txt" >"$stage/out"
  cmp "$stage/out" "$2/examples/cases.expected"
  ;;
*)
  echo "unknown check: $check" >&2
  exit 2
  ;;
esac
