#!/bin/sh
# Times diskcarve and diskweave on the four workloads (the large set also
# as a QD image, split and merged as .qd) against the file system's floor
# for the same bytes, and measures peak memory; then the large set with
# one file of every side grown, merged with --from against the merge alone,
# with the size of its patch.
#
# The floors: for the split, extracting a tar of the same list and dump
# files into the same state of a folder (a fresh one, or one that holds
# those files already, as the split's own folder does), then flushing each
# file and the folder (sync FILE... .), as the split flushes its files;
# for the merge, concatenating the same dump files into one file, then
# flushing it and its folder, as the merger flushes its image and the
# folder that holds its name.
#
# Each row's program and floor run in pairs, alternating, each into its
# own folder of the same state, the file system flushed before each
# (bench/pairs.cc): the median of the pairs'
# ratios must be at most 0.9 (--from: under 2 times the merge), and the
# range that holds it at 99.9% says whether the pairs can tell. A row whose
# range lies all above its bound fails the run; one whose range holds the
# bound says that this machine's noise cannot tell, and fails nothing.
# Each peak must be within its limit, and each merged image the
# workload's byte for byte.
#
#   BENCH_PAIRS_MIN (12; 11 are the fewest that give a range at 99.9%),
#   BENCH_PAIRS_MAX (40): pairs of a row;
#   BENCH_ROW_SECONDS (20): pairs go on past the least until this.
set -e
export LC_ALL=C
bound=0.9
from_bound=2
pairs_min=${BENCH_PAIRS_MIN:-12}
pairs_max=${BENCH_PAIRS_MAX:-40}
row_seconds=${BENCH_ROW_SECONDS:-20}
missed=0
untold=0
build=${1:-build}
top=$(pwd)
bin="$top/$build/bin"
work="$top/$build/bench"
rm -rf "$work"
"$bin/make_workloads" "$work"
# Before each timed run, untimed: what the last run left unflushed goes to
# disk, so that no run pays for another's writes.
settled="sync -f '$work'"

peak_kb() {  # peak resident set of a command run in a folder, in KB
  (cd "$1" && shift && /usr/bin/time -v -o "$work/time.txt" "$@" < "$work/input.txt" > /dev/null 2>&1) || true
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt"
}
# bound, prepare, program, prepare floor, floor: sets program_ms floor_ms
# ratio low high pairs verdict
paired() {
  timed=$("$bin/bench_pairs" "$1" "$pairs_min" "$pairs_max" "$row_seconds" "$2" "$3" "$4" "$5") || exit 2
  # shellcheck disable=SC2086 # the line's words, one a field
  set -- $timed
  program_ms=$1 floor_ms=$2 ratio=$3 low=$4 high=$5 pairs=$6
  shift 6
  verdict=$*
}
# workload, program, state, size, peak KB, limit KB, bound: one row, and
# what it misses
row() {
  printf '%-10s %-10s %-6s %10s %10s %6.2f %12s %5s %11s %8.1f %8.1f %9.2f\n' "$1" "$2" "$3" "$program_ms" "$floor_ms" \
    "$ratio" "$low-$high" "$pairs" "$verdict" "$(echo "$5 / 1024" | bc -l)" "$(echo "$6 / 1024" | bc -l)" \
    "$(echo "$program_ms / ($4 / 1048576)" | bc -l)"
  case $verdict in
    MISSES) echo "  $2 on $1 ($3): the median of the ratios is above $7 of the floor, beyond the noise"; missed=1 ;;
    "cannot tell") echo "  $2 on $1 ($3): the noise here cannot tell whether it is within $7 of the floor"; untold=1 ;;
  esac
  if [ "$5" -gt "$6" ]; then
    echo "  $2 on $1: the peak memory is above its limit"; missed=1
  fi
}
quoted_lines() { sed "s/'/'\\\\''/g; s/.*/'&'/" "$1" | tr '\n' ' '; }

printf '%-10s %-10s %-6s %10s %10s %6s %12s %5s %11s %8s %8s %9s\n' workload program state "median ms" "floor ms" \
  ratio "range 99.9%" pairs verdict "peak MB" "limit MB" "ms per MB"
for w in typical large large_qd cut_short; do
  dir="$work/$w"
  form=fds
  [ "$w" = large_qd ] && form=qd
  size=$(wc -c < "$dir/image.$form")
  limit_kb=$(( (3 * size + 8 * 1024 * 1024) / 1024 ))
  mkdir -p "$dir/carve" "$dir/extract"
  mv "$dir/image.$form" "$dir/carve/"
  echo "image.$form" > "$dir/carve/name.txt"
  echo "new.$form" > "$dir/carve/output.txt"

  # The list and the dump files of the split, each as often as the
  # splitter writes it, in a tar.
  printf 'filelist.txt\n' > "$dir/members.txt"
  (cd "$dir/carve" && "$bin/diskcarve" < name.txt | tr -d '\r' | sed -n 's/^\.FDS FILE .* \([0-9A-F][0-9A-F]\.dk.\)$/\1/p' >> "$dir/members.txt")
  tar cf "$dir/floor.tar" --hard-dereference -C "$dir/carve" -T "$dir/members.txt"
  extract="tar xf ../floor.tar && exec sync $(quoted_lines "$dir/members.txt") ."

  cp "$dir/carve/name.txt" "$work/input.txt"
  peak=$(peak_kb "$dir/carve" "$bin/diskcarve")
  # Into a fresh folder: the image and the answer only, against an empty one.
  paired "$bound" "rm -rf '$dir/fresh' && mkdir '$dir/fresh' && cp '$dir/carve/image.$form' '$dir/carve/name.txt' '$dir/fresh/' && $settled" \
    "cd '$dir/fresh' && exec '$bin/diskcarve' < name.txt > /dev/null" \
    "rm -rf '$dir/extract' && mkdir '$dir/extract' && $settled" "cd '$dir/extract' && $extract"
  row "$w" diskcarve fresh "$size" "$peak" "$limit_kb" "$bound"
  # Over its own files: each folder holds what its last run wrote.
  paired "$bound" "$settled" "cd '$dir/carve' && exec '$bin/diskcarve' < name.txt > /dev/null" \
    "$settled" "cd '$dir/extract' && $extract"
  row "$w" diskcarve over "$size" "$peak" "$limit_kb" "$bound"

  # A side cut short merges back as a whole side, not as the cut image:
  # no round trip to time.
  [ "$w" = cut_short ] && continue
  tail -n +2 "$dir/members.txt" > "$dir/dump_files.txt"
  cp "$dir/carve/output.txt" "$work/input.txt"
  peak=$(peak_kb "$dir/carve" "$bin/diskweave")
  paired "$bound" "$settled" "cd '$dir/carve' && exec '$bin/diskweave' < output.txt > /dev/null" \
    "$settled" "cd '$dir/carve' && cat $(quoted_lines "$dir/dump_files.txt") > concat.out && exec sync concat.out ."
  if ! cmp -s "$dir/carve/new.$form" "$dir/carve/image.$form"; then
    echo "  diskweave on $w: the merged image differs from the workload"; missed=1
  fi
  row "$w" diskweave over "$size" "$peak" "$limit_kb" "$bound"
done

# The large set with one file of every side grown, merged compared with
# the image it was split from: under twice the merge alone, the same image,
# and a patch beside it, whose size is told.
dir="$work/large_from"
mkdir -p "$dir/carve"
mv "$dir/grown.fds" "$dir/carve/"
echo grown.fds > "$dir/carve/name.txt"
echo new.fds > "$dir/carve/output.txt"
(cd "$dir/carve" && "$bin/diskcarve" < name.txt > /dev/null)
size=$(wc -c < "$dir/carve/grown.fds")
limit_kb=$(( (3 * size + 8 * 1024 * 1024) / 1024 ))
cp "$dir/carve/output.txt" "$work/input.txt"
peak=$(peak_kb "$dir/carve" "$bin/diskweave" --from ../image.fds)
paired "$from_bound" "$settled" "cd '$dir/carve' && exec '$bin/diskweave' --from ../image.fds < output.txt > /dev/null" \
  "$settled" "cd '$dir/carve' && exec '$bin/diskweave' < output.txt > /dev/null"
(cd "$dir/carve" && "$bin/diskweave" --from ../image.fds < output.txt > /dev/null)
if ! cmp -s "$dir/carve/new.fds" "$dir/carve/grown.fds"; then
  echo "  diskweave --from on large_from: the merged image differs from the workload"; missed=1
fi
row large_from "--from" over "$size" "$peak" "$limit_kb" "$from_bound"
if [ -s "$dir/carve/new.bps" ]; then
  echo "  large_from --from: the patch new.bps is $(wc -c < "$dir/carve/new.bps") bytes, the merge and the patch $program_ms ms (the floor: the merge alone)"
else
  echo "  diskweave --from on large_from: no patch"; missed=1
fi
[ "$untold" = 0 ] || echo "Some rows cannot tell on this machine now: run make bench again when it is quieter."
exit $missed
