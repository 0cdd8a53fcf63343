#!/usr/bin/env bash
# Sets up the machine, builds the debug preset and runs every test (unit, integration, window, fuzz),
# then the core's tests again under ASan + UBSan (the sanitize preset).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset debug
cmake --build --preset debug

status=0
# Includes of src/, tests/ and bench/ follow the layer order (ARCHITECTURE.md).
python3 scripts/check_includes.py || status=$?
# No two sources of one library keep the same name to themselves: the unity build's batches would
# join them (cmake/BuildSpeed.cmake).
python3 scripts/check_unity_names.py || status=$?

# The sanitized build of the core's tests (base, net, sync, game, app): building and running the
# desktop part sanitized as well would take this run past its time budget on a two-core machine.
# The whole suite: `cmake --preset sanitize && cmake --build --preset sanitize && ctest --preset
# sanitize`.
core_targets=()
for dir in tests/base/*/ tests/net/*/ tests/sync/*/ tests/game/*/ tests/app/*/; do
  if compgen -G "${dir}*_test.cpp" >/dev/null; then
    group=$(basename "$(dirname "$dir")")
    core_targets+=("test_${group}_$(basename "$dir")")
  fi
done
build_sanitized() {
  cmake --preset sanitize && cmake --build --preset sanitize --target "${core_targets[@]}"
}
# With cores to spare, that build runs beside the debug suite, whose window and end-to-end tests
# mostly wait: the build is the longer road to the end of the run, so it keeps the priority of the
# tests. On a small machine it comes after, as before.
sanitized_log=build/sanitize-build.log
sanitized_build=""
if (($(nproc) >= 6)); then
  mkdir -p build
  build_sanitized >"$sanitized_log" 2>&1 &
  sanitized_build=$!
fi

# The window, tray and WebDriver tests start their own X displays and message buses: no display or
# bus of the caller's is needed, and they run in parallel like the others. The page's own tests
# (page_unit, page_browser) are among them. Four at a time at least (the presets' count, for the
# many tests that mostly wait), one per core on a larger machine.
test_jobs=$(($(nproc) > 4 ? $(nproc) : 4))
ctest --preset debug --no-tests=error -j "$test_jobs" || status=$?

if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh || status=$?
fi

if [ -n "$sanitized_build" ]; then
  if ! wait "$sanitized_build"; then
    cat "$sanitized_log" >&2
    echo "test.sh: the sanitized build failed (its log above)." >&2
    exit 1
  fi
  tail -n 3 "$sanitized_log"
else
  build_sanitized
fi
# The launcher-binary tests start the launcher itself, which belongs to the desktop part and is not
# built here.
ctest --preset sanitize --no-tests=error -j "$test_jobs" -L '^(base|net|sync|game|app)$' -E '^LauncherBinary\.' || status=$?

echo "test.sh: the sanitized run covered the core's tests only (base, net, sync, game, app)."
exit $status
