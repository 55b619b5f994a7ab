#!/bin/sh
# Runs diskcarve and diskweave of two builds on the same generated cases,
# and compares what each run of a case shows and leaves: the console, the
# exit status, and every file of its folder (names, modes, sizes, bytes).
# The baseline is built from a git ref in a folder of its own; the other
# build is the working tree's. Both runs of a case take place in the same
# folder, one after the other, so that no path tells them apart.
#
#   sh tests/differential/run.sh BUILD BASELINE REF SEED CASES [FIRST]
#
# BUILD holds the working tree's programs and differential_cases in bin/;
# BASELINE is the folder for the ref's source and build. JOBS cases run at
# once; DIFF_SHOW differing cases are shown; DIFF_KEEP=1 keeps the folders
# of differing cases. The status is 1 when any case differs.
set -e
export LC_ALL=C

# ---- one case: run from the loop below, as run.sh --case ... --------------

# The steps' words (see cases.cc), run in the case's folder.
run() {  # PROGRAM INPUT WORDS...
  program=$1 input=$2
  shift 2
  printf '== %s' "$program"
  for word in "$@"; do printf ' [%s]' "$word"; done
  printf ' < %s\n' "$input"
  status=0
  PATH="$bin:$PATH" timeout -k 5 "$time_limit" "$program" "$@" < "$meta/$input" > "$meta/out" 2> "$meta/err" || status=$?
  printf -- '-- status %s\n' "$status"
  cat "$meta/out"
  printf '\n-- stderr\n'
  cat "$meta/err"
}
poke() {  # FILE OFFSET BYTES: the bytes written over the file's at OFFSET
  [ -f "$1" ] || return 0
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
put() {  # FILE OFFSET BYTES: the bytes inserted at OFFSET
  [ -f "$1" ] || return 0
  { head -c "$2" "$1"; printf "$3"; tail -c +"$(($2 + 1))" "$1"; } > "$meta/edit"
  cat "$meta/edit" > "$1"
}
snip() {  # FILE OFFSET COUNT: COUNT bytes taken out at OFFSET
  [ -f "$1" ] || return 0
  { head -c "$2" "$1"; tail -c +"$(($2 + $3 + 1))" "$1"; } > "$meta/edit"
  cat "$meta/edit" > "$1"
}
grow() {  # FILE COUNT [BYTE]: COUNT bytes appended, the file made when missing
  [ -e "$1" ] && [ ! -f "$1" ] && return 0
  head -c "$2" /dev/zero | tr '\0' "${3:-\125}" >> "$1"
}
shrink() {  # FILE COUNT: the last COUNT bytes taken off
  [ -f "$1" ] || return 0
  truncate -s "-$2" "$1"
}
lf_ends() {  # FILE: every CR taken out, as an editor saving LF line ends
  [ -f "$1" ] || return 0
  tr -d '\r' < "$1" > "$meta/edit"
  cat "$meta/edit" > "$1"
}

# What a folder holds: every entry by type, mode and size, and each file's
# bytes by their hash.
listing() {
  printf '== files\n'
  (cd "$1" && find . -mindepth 1 \( -type f -printf 'file %m %s %p\n' \) -o \( -type l -printf 'link %p -> %l\n' \) \
    -o \( -type d -printf 'folder %m %p\n' \) -o -printf 'other %y %m %p\n' | sort)
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum) 2>&1
}

# Runs the case's steps with one build's programs in $meta/d.
run_build() {  # NAME BIN
  bin=$2
  rm -rf "$meta/d"
  cp -a "$meta/files" "$meta/d"
  timeout -k 5 "$case_limit" sh "$script" --steps "$meta" "$bin" > "$meta/$1.log" 2>&1 || echo "-- steps ended with $?" >> "$meta/$1.log"
  listing "$meta/d" >> "$meta/$1.log"
}

# The difference of two runs of a case, as a report.
report() {  # NUMBER
  printf 'case %s (seed %s):\n' "$1" "$seed"
  sed 's/^/  /' "$meta/steps"
  cat -v "$meta/baseline.log" > "$meta/baseline.txt"
  cat -v "$meta/current.log" > "$meta/current.txt"
  diff -u --label baseline --label current "$meta/baseline.txt" "$meta/current.txt" | head -n 60 || true
  (cd "$meta/d.baseline" && find . -type f; cd "$meta/d" && find . -type f) | sort -u | head -n 200 | while read -r name; do
    cmp "$meta/d.baseline/$name" "$meta/d/$name" 2>&1 | sed "s|$meta/||g" || true
  done | head -n 10
}

script=$0
time_limit=${DIFF_TIME_LIMIT:-60}
case_limit=$((4 * time_limit))

# A case's steps, each program run under its time limit, and all of them
# under the case's: a step that waits (on a FIFO, say) ends there.
if [ "$1" = --steps ]; then
  meta=$2 bin=$3
  set +e
  cd "$meta/d" || exit 1
  . "$meta/steps"
  exit 0
fi

if [ "$1" = --case ]; then
  shift
  # root, results, seed, baseline bin, current bin, generator, case numbers...
  root=$1 results=$2 seed=$3 baseline_bin=$4 current_bin=$5 generator=$6
  shift 6
  for number in "$@"; do
    meta=$root/$(printf %06d "$number")
    "$generator" "$seed" "$number" 1 "$root"
    run_build baseline "$baseline_bin"
    mv "$meta/d" "$meta/d.baseline"
    run_build current "$current_bin"
    # A run that met its time limit, in both builds alike, is told apart.
    slow=
    if grep -q -e '^-- status 124$' -e '^-- steps ended' "$meta/baseline.log" "$meta/current.log"; then slow=" slow"; fi
    if cmp -s "$meta/baseline.log" "$meta/current.log"; then
      echo "$number same$slow" >> "$results/cases.$$"
    else
      mkdir -p "$results/$(printf %06d "$number")"
      report "$number" > "$results/$(printf %06d "$number")/report.txt"
      cp "$meta/steps" "$meta"/input.* "$meta/baseline.log" "$meta/current.log" "$results/$(printf %06d "$number")/"
      if [ "${DIFF_KEEP:-0}" = 1 ]; then mv "$meta/d.baseline" "$meta/d" "$results/$(printf %06d "$number")/"; fi
      echo "$number differs$slow" >> "$results/cases.$$"
    fi
    rm -rf "$meta"
  done
  exit 0
fi

# ---- the whole run ---------------------------------------------------------

if [ $# -lt 5 ]; then
  echo "usage: sh tests/differential/run.sh BUILD BASELINE REF SEED CASES [FIRST]" >&2
  exit 2
fi
build=$1 baseline=$2 ref=$3 seed=$4 cases=$5 first=${6:-0}
jobs=${JOBS:-$(nproc)}
top=$(pwd)
mkdir -p "$baseline"
baseline=$(cd "$baseline" && pwd)
bin=$(cd "$build/bin" && pwd)

# The baseline: the ref's tree, unpacked again only when the ref moved, and
# its two programs built.
commit=$(git rev-parse --verify --quiet "$ref^{commit}") || { echo "no such git ref: $ref" >&2; exit 2; }
if [ "$(cat "$baseline/commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$baseline/source" "$baseline/commit"
  mkdir -p "$baseline/source"
  git archive "$commit" | tar -x -C "$baseline/source"
  echo "$commit" > "$baseline/commit"
fi
echo "baseline: $ref ($(git log -1 --format='%h %s' "$commit")), built in $baseline/build"
cmake -S "$baseline/source" -B "$baseline/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF > /dev/null
cmake --build "$baseline/build" --target diskcarve diskweave -j "$jobs" > "$baseline/build.log" 2>&1 ||
  { cat "$baseline/build.log"; exit 2; }

results=$(cd "$build" && pwd)/differential
rm -rf "$results"
mkdir -p "$results"
root=$(mktemp -d "${TMPDIR:-/tmp}/diff-case.XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 130' INT TERM HUP
echo "current: the working tree, built in $build; $cases cases from seed $seed on $jobs cores"
started=$(date +%s)
seq "$first" $((first + cases - 1)) |
  xargs -P "$jobs" -n 25 sh "$top/tests/differential/run.sh" --case "$root" "$results" "$seed" \
    "$baseline/build/bin" "$bin" "$bin/differential_cases"
seconds=$(($(date +%s) - started))

cat "$results"/cases.[0-9]* 2>/dev/null | sort -n > "$results/case_list.txt"
rm -f "$results"/cases.[0-9]*
ran=$(wc -l < "$results/case_list.txt")
differ=$(grep -c differs "$results/case_list.txt" || true)
slow=$(grep -c slow "$results/case_list.txt" || true)
echo "$ran cases, $differ differ ($seconds s)"
if [ "$slow" -gt 0 ]; then
  echo "$slow cases had a run stopped at its time limit of $time_limit s (see $build/differential/case_list.txt)"
fi
if [ "$ran" -ne "$cases" ]; then
  echo "$((cases - ran)) cases did not run to their end"
  exit 1
fi
[ "$differ" -eq 0 ] && exit 0
for case_folder in $(ls -d "$results"/[0-9]* | head -n "${DIFF_SHOW:-3}"); do
  echo
  cat "$case_folder/report.txt"
done
echo
echo "Each differing case is in $build/differential/NUMBER/: its steps, inputs and both logs."
echo "Its files: $build/bin/differential_cases $seed NUMBER 1 FOLDER"
exit 1
