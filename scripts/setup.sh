#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the fuzzers and the benchmarks need.
# Idempotent and non-interactive: apt-get update runs once, and only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates mold
  libssl-dev libcurl4-openssl-dev libfmt-dev zlib1g-dev libbrotli-dev libidn2-dev
  libarchive-dev libzstd-dev libbz2-dev liblzma-dev libzip-dev liburing-dev libre2-dev zip unzip
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev
  xvfb xauth openbox webkit2gtk-driver xdotool wmctrl x11-utils dbus-daemon
  openjdk-17-jdk-headless openssl
  nginx time
  chromium
  nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's build and tests (Vite 8, Vitest 4) need Node.js ^20.19.0 or >= 22.12.0; Debian 12's own
# nodejs is 18. Stop here, naming both versions, rather than deep inside `npm ci`.
NODE_NEEDED="20.19.0 (or 22.12.0 on 22, or any later major)"
node_found="$(node --version 2>/dev/null | sed 's/^v//' || true)"
node_usable() {
  local major minor
  IFS=. read -r major minor _ <<<"$1"
  [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]] || return 1
  if ((major == 20)); then ((minor >= 19)); return; fi
  if ((major == 22)); then ((minor >= 12)); return; fi
  ((major >= 23))
}
if ! node_usable "$node_found"; then
  echo "setup: Node.js ${node_found:-(none)} found at $(command -v node || echo '(nowhere)'), but the page needs Node.js >= $NODE_NEEDED." >&2
  echo "setup: install a Node.js that recent (for instance from its vendor's Debian packages), then run this again." >&2
  exit 1
fi

# npm ships with the machine's Node.js here; Debian's own npm package is only a fallback.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi
echo "setup: all packages present"
