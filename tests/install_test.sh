#!/bin/sh
# make install's tree, put into a staging folder: the two programs, their
# manual pages under share/man/man1, which groff and man -l render without
# a warning, and the README under share/doc/diskcarve-diskweave.
set -e
build=$1
stage="$build/scratch/install-stage"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" > /dev/null
fail() { echo "$1"; exit 1; }
for program in diskcarve diskweave; do
  [ -x "$stage/bin/$program" ] || fail "no $program in bin"
  page="$stage/share/man/man1/$program.1"
  [ -f "$page" ] || fail "no manual page $page"
done
[ -f "$stage/share/doc/diskcarve-diskweave/README.md" ] || fail "no README in share/doc/diskcarve-diskweave"
if ! command -v man > /dev/null 2>&1 || ! command -v groff > /dev/null 2>&1; then
  echo "man or groff is missing (apt-get install man-db groff-base): the pages are not rendered"
  exit 77
fi
for program in diskcarve diskweave; do
  page="$stage/share/man/man1/$program.1"
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  warnings=$(MANWIDTH=80 man -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man -l warns about $page: $warnings"
  shown=$(MANWIDTH=80 man -l "$page" 2> /dev/null)
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES; do
    echo "$shown" | grep -q "^$heading\$" || fail "man -l shows no $heading in $page"
  done
  echo "$shown" | grep -q -- "--no-pause" || fail "man -l shows no --no-pause in $page"
  echo "$page renders"
done
