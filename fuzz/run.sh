#!/bin/sh
# Runs every fuzz target for the given number of seconds, from seed corpora
# made by the project's image builder. A crash, a hang (-timeout) or a
# runaway allocation (-rss_limit_mb, -malloc_limit_mb) fails the run, and so
# does a target that does not start or does not finish its time.
set -e
build=${1:-build-fuzz}
seconds=${2:-60}
corpus="$build/corpus"
targets="carve_fuzz weave_fuzz prepass_fuzz roundtrip_fuzz model_fuzz check_fuzz patch_fuzz"
# Seeds again when a target has none yet, as after a target is added.
for target in $targets; do
  [ -d "$corpus/$target" ] || { "$build/bin/fuzz_seeds" "$corpus"; break; }
done
for target in $targets; do
  echo "== $target, $seconds s"
  mkdir -p "$build/crashes/$target"
  log="$build/crashes/$target.log"
  status=0
  "$build/bin/$target" "$corpus/$target" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=512 \
    -max_len=200000 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target/" > "$log" 2>&1 || status=$?
  grep -E '^#[0-9]+.*(DONE|INITED)|stat::|ERROR|SUMMARY|Test unit' "$log" || true
  if ls "$build/crashes/$target/"* >/dev/null 2>&1; then
    echo "$target found a fault: $(ls "$build/crashes/$target/")"
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "$target failed with status $status:"
    tail -n 20 "$log"
    exit 1
  fi
  # libFuzzer's last line when it ran its time out.
  if ! grep -q '^Done [0-9]* runs' "$log"; then
    echo "$target did not run to its end:"
    tail -n 20 "$log"
    exit 1
  fi
done
