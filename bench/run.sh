#!/bin/sh
# Times diskcarve and diskweave on the four workloads (the large set also
# as a QD image, split and merged as .qd) against the file
# system's floor for the same bytes (extracting a tar of the same list and
# dump files; concatenating the same dump files and flushing that file and
# its folder), and measures peak memory; then the large set with one file
# of every side grown, merged with --from against the merge alone.
# Each median must be at most 0.9 of its floor, each peak within its limit,
# and each merged image the workload's byte for byte: the run fails
# otherwise.
set -e
export LC_ALL=C
target_ratio=0.9
missed=0
# workload, program, median, floor, peak KB, limit KB
check_targets() {
  if [ "$(echo "$3 > $target_ratio * $4" | bc -l)" = 1 ]; then
    echo "  $2 on $1: the median is above $target_ratio of the floor"; missed=1
  fi
  if [ "$5" -gt "$6" ]; then
    echo "  $2 on $1: the peak memory is above its limit"; missed=1
  fi
}
build=${1:-build}
top=$(pwd)
bin="$top/$build/bin"
work="$top/$build/bench"
rm -rf "$work"
"$bin/make_workloads" "$work"

median() {  # median in ms from a hyperfine CSV export
  awk -F, 'NR == 2 { printf "%.2f", $4 * 1000 }' "$1"
}
peak_kb() {  # peak resident set of a command run in a folder, in KB
  (cd "$1" && shift && /usr/bin/time -v -o "$work/time.txt" "$@" < "$work/input.txt" > /dev/null 2>&1) || true
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt"
}
time_pair() {  # label, program command, floor command -> medians
  hyperfine --style none --warmup 2 --min-runs 10 --export-csv "$work/program.csv" "$2" > /dev/null 2>&1
  hyperfine --style none --warmup 2 --min-runs 10 --export-csv "$work/floor.csv" "$3" > /dev/null 2>&1
}

printf '%-10s %-10s %12s %12s %7s %10s %10s %12s\n' workload program "median ms" "floor ms" ratio "peak MB" "limit MB" "ms per MB"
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
  (cd "$dir/carve" && "$bin/diskcarve" < name.txt > /dev/null)

  # The floor of the splitter: the same list and dump files from a tar, each
  # dump file as often as the splitter writes it.
  printf 'filelist.txt\n' > "$dir/members.txt"
  (cd "$dir/carve" && "$bin/diskcarve" < name.txt | tr -d '\r' | sed -n 's/^\.FDS FILE .* \([0-9A-F][0-9A-F]\.dk.\)$/\1/p' >> "$dir/members.txt")
  tar cf "$dir/floor.tar" --hard-dereference -C "$dir/carve" -T "$dir/members.txt"

  cp "$dir/carve/name.txt" "$work/input.txt"
  time_pair "$w" "cd '$dir/carve' && '$bin/diskcarve' < name.txt > /dev/null" "cd '$dir/extract' && tar xf ../floor.tar"
  program=$(median "$work/program.csv"); floor=$(median "$work/floor.csv")
  peak=$(peak_kb "$dir/carve" "$bin/diskcarve")
  printf '%-10s %-10s %12s %12s %7.2f %10.1f %10.1f %12.2f\n' "$w" diskcarve "$program" "$floor" \
    "$(echo "$program / $floor" | bc -l)" "$(echo "$peak / 1024" | bc -l)" "$(echo "$limit_kb / 1024" | bc -l)" \
    "$(echo "$program / ($size / 1048576)" | bc -l)"
  check_targets "$w" diskcarve "$program" "$floor" "$peak" "$limit_kb"

  # A side cut short merges back as a whole side, not as the cut image:
  # no round trip to time.
  [ "$w" = cut_short ] && continue
  # The floor of the merger: the same dump files, in list order, into one
  # file, flushed to disk with its folder (sync FILE FOLDER: fsync of each),
  # as the merger flushes its image and then the folder that holds its name.
  { printf 'cat'; tail -n +2 "$dir/members.txt" | sed "s/.*/ '&'/" | tr -d '\n'; printf ' > concat.out && sync concat.out .\n'; } > "$dir/concat.sh"
  cp "$dir/carve/output.txt" "$work/input.txt"
  time_pair "$w" "cd '$dir/carve' && '$bin/diskweave' < output.txt > /dev/null" "cd '$dir/carve' && sh ../concat.sh"
  program=$(median "$work/program.csv"); floor=$(median "$work/floor.csv")
  peak=$(peak_kb "$dir/carve" "$bin/diskweave")
  if ! cmp -s "$dir/carve/new.$form" "$dir/carve/image.$form"; then
    echo "  diskweave on $w: the merged image differs from the workload"; missed=1
  fi
  printf '%-10s %-10s %12s %12s %7.2f %10.1f %10.1f %12.2f\n' "$w" diskweave "$program" "$floor" \
    "$(echo "$program / $floor" | bc -l)" "$(echo "$peak / 1024" | bc -l)" "$(echo "$limit_kb / 1024" | bc -l)" \
    "$(echo "$program / ($size / 1048576)" | bc -l)"
  check_targets "$w" diskweave "$program" "$floor" "$peak" "$limit_kb"
done

# The large set with one file of every side grown, merged compared with
# the image it was split from: under twice the merge alone, the same image,
# and a patch beside it.
dir="$work/large_from"
mkdir -p "$dir/carve"
mv "$dir/grown.fds" "$dir/carve/"
echo grown.fds > "$dir/carve/name.txt"
echo new.fds > "$dir/carve/output.txt"
(cd "$dir/carve" && "$bin/diskcarve" < name.txt > /dev/null)
cp "$dir/carve/output.txt" "$work/input.txt"
time_pair large_from "cd '$dir/carve' && '$bin/diskweave' --from ../image.fds < output.txt > /dev/null" \
  "cd '$dir/carve' && '$bin/diskweave' < output.txt > /dev/null"
program=$(median "$work/program.csv"); alone=$(median "$work/floor.csv")
printf '%-10s %-10s %12s %12s %7.2f   (--from against the merge alone)\n' large_from diskweave "$program" "$alone" \
  "$(echo "$program / $alone" | bc -l)"
if [ "$(echo "$program >= 2 * $alone" | bc -l)" = 1 ]; then
  echo "  diskweave --from on large_from: not under twice the merge alone"; missed=1
fi
(cd "$dir/carve" && "$bin/diskweave" --from ../image.fds < output.txt > /dev/null)
if ! cmp -s "$dir/carve/new.fds" "$dir/carve/grown.fds"; then
  echo "  diskweave --from on large_from: the merged image differs from the workload"; missed=1
fi
[ -s "$dir/carve/new.bps" ] || { echo "  diskweave --from on large_from: no patch"; missed=1; }
exit $missed
