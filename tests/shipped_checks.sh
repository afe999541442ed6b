#!/bin/sh
# What a user or a packager meets outside the program's own behaviour, one check per call:
#   example BINARY SOURCE_DIR     the shipped example gives its expected lines
#   man PAGE                      the man page renders without a single warning, in UTF-8 and ASCII,
#                                 and at 80 columns with no line longer and no word hyphenated
#   install BUILD_DIR SOURCE_DIR  the install rules stage a program that runs the example, and
#                                 the README's removal leaves nothing of it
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
  # As man renders it in a UTF-8 locale and in the C locale (plain ASCII).
  for device in utf8 ascii; do
    warnings=$(LC_ALL=C groff -man -ww -z -T"$device" "$1" 2>&1)
    if [ -n "$warnings" ]; then
      echo "-T$device: $warnings" >&2
      exit 1
    fi
  done
  # At 80 columns, as man lays it out there: no line past 80 and no word broken by a hyphen
  # (the pages turn hyphenation off, so that no message or command is split).
  bad=$(LC_ALL=C groff -man -Tascii -P-cbou -rLL=78n "$1" | expand | awk 'length > 80 || /[A-Za-z]-$/')
  if [ -n "$bad" ]; then
    echo "at 80 columns: $bad" >&2
    exit 1
  fi
  ;;
install)
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  cmake --install "$1" --prefix "$stage" >/dev/null
  for program in freecells freecells-records freecells-part freecells-job freecells-parallel; do
    test -x "$stage/bin/$program"
    test -f "$stage/share/man/man1/$program.1.gz"
  done
  test -f "$stage/share/doc/freecells/copyright"
  test -f "$stage/share/doc/freecells/changelog.gz"
  "$stage/bin/freecells" <"$2/examples/cases.txt" | cmp - "$2/examples/cases.expected"
  # The example's records, and the terminator, give the example's lines again.
  { "$stage/bin/freecells-records" <"$2/examples/cases.txt" && echo 0 0 0; } |
    "$stage/bin/freecells" | cmp - "$2/examples/cases.expected"
  # The README's removal: the files the manifest lists, then the one directory of our own.
  xargs -d '\n' rm -f -- <"$1/install_manifest.txt"
  rmdir "$stage/share/doc/freecells"
  left=$(find "$stage" -type f -o -name '*freecells*')
  if [ -n "$left" ]; then
    echo "left after removal: $left" >&2
    exit 1
  fi
  ;;
*)
  echo "unknown check: $check" >&2
  exit 2
  ;;
esac
