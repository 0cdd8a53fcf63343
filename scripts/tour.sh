#!/usr/bin/env bash
# Runs the first end-to-end scenario (a new player's road, tests/e2e/first_road_test.cpp) in the debug
# build and keeps its screenshots in docs/tour/, each scaled to at most 300 KB, for the README's tour.
# Needs what the test command needs (scripts/setup.sh), and root for the launcher's private mount namespace.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset debug >/dev/null
cmake --build --preset debug --target test_e2e_first_road

rm -f docs/tour/*.png
mkdir -p docs/tour
ORVEX_TOUR_DIR="$PWD/docs/tour" ctest --test-dir build/debug -R '^FirstRoad\.' --output-on-failure
ls -l docs/tour
