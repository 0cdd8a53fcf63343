#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang-16, libc++) into build/fuzz and runs each one
# for a fixed time from its seed corpus in tests/fuzz/corpus/<target>/, several at once. Fails on any
# crash.
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_TARGETS  space-separated target names to run (default: every tests/fuzz/fuzz_*.cpp)
#   FUZZ_JOBS     how many run at once (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-30}"
build_dir=build/fuzz

CC=clang-16 CXX=clang++-16 cmake -S tests/fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir"

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for src in tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi

# Each fuzzer is one process on one core: they run side by side, FUZZ_JOBS at a time (default: one
# per core), each for its full time.
jobs="${FUZZ_JOBS:-$(nproc)}"
run_one() {
  local name=$1
  local seeds="tests/fuzz/corpus/$name"
  local work="$build_dir/work/$name"
  local artifacts="$build_dir/artifacts/$name"
  # New inputs go to the work folder; the committed seeds are only read.
  mkdir -p "$work" "$artifacts" "$seeds"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1
              -artifact_prefix="$artifacts/")
  if [ -f "tests/fuzz/$name.dict" ]; then args+=(-dict="tests/fuzz/$name.dict"); fi
  "$build_dir/$name" "${args[@]}" "$work" "$seeds" >"$build_dir/$name.log" 2>&1
}

rm -f "$build_dir"/*.status
running=0
for name in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: $name for ${seconds}s"
  (if run_one "$name"; then echo 0; else echo 1; fi >"$build_dir/$name.status") &
  running=$((running + 1))
done
wait

failed=()
for name in "${targets[@]}"; do
  if [ "$(cat "$build_dir/$name.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz: $name"
    grep -E '^(stat::number_of_executed_units|Done )' "$build_dir/$name.log" || true
  else
    echo "fuzz: $name FAILED; its log:" >&2
    tail -n 60 "$build_dir/$name.log" >&2
    failed+=("$name")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: crashes in ${failed[*]} (inputs under $build_dir/artifacts/)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} passed, 0 failed"
