#!/usr/bin/env bash
# Sets up the machine, builds the debug preset and runs every test (unit, integration, window, fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset debug
cmake --build --preset debug

status=0
# The window tests need a display: one Xvfb screen for the whole run.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --preset debug --no-tests=error || status=$?

# The page's own tests (Vitest); the build above has installed its dependencies.
(cd web && npm test --silent) || status=$?

if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh || status=$?
fi
exit $status
