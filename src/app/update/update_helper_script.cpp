/*
 * Holds, as one constant shell text, the program that swaps the executable once the launcher has
 * quit. The script waits for the old process, renames the new file into place and asks it for its
 * version, then either starts it or restores the backup. Apart from the deadline, where the
 * launcher is still running, every way out starts an executable, so the user is not left without
 * one.
 */
#include "app/update/update_helper_script.hpp"

namespace orvex::update {

namespace {

// The name check covers a pid reused by another program, and a zombie counts as exited. The kernel
// cuts comm to 15 characters, so IMG must be given in that form. With TRIES=600 the loop sleeps
// 599 times, then looks once more. NEW must lie on the same filesystem as EXE, or mv copies
// instead of renaming.
constexpr std::string_view kScript = R"SH(#!/bin/sh
# Orvex Ulmar Launcher update helper. Every value is a parameter; none is ever part of this text.
NEW=$1
EXE=$2
BACKUP_DIR=$3
BACKUP_EXE=$4
PID=$5
IMG=$6
WANTVER=$7
LOG=$8
TRIES=$9

log() {
  printf '%s\n' "$1" >> "$LOG"
}

# Started with nothing of ours: a session of its own, no terminal, and it outlives this script.
start() {
  if command -v setsid >/dev/null 2>&1; then
    setsid -f "$1" </dev/null >/dev/null 2>&1
  else
    "$1" </dev/null >/dev/null 2>&1 &
  fi
}

# The launcher still runs while its pid names a live process of its image name.
alive() {
  [ -r "/proc/$PID/comm" ] || return 1
  IFS= read -r name 2>/dev/null < "/proc/$PID/comm" || return 1
  [ "$name" = "$IMG" ] || return 1
  while IFS= read -r line; do
    case $line in
      State:*Z*) return 1 ;;
      State:*) return 0 ;;
    esac
  done 2>/dev/null < "/proc/$PID/status"
  return 1
}

# Wait for the launcher to exit.
tries=0
while alive; do
  tries=$((tries + 1))
  [ "$tries" -ge "$TRIES" ] && break
  sleep 1
done
if alive; then
  log "launcher still alive at deadline, aborting install (will retry next launch)"
  rm -f -- "$NEW"
  exit 0
fi

# One rename: the executable is always a whole file, old or new.
if ! mv -f -- "$NEW" "$EXE"; then
  log "rename failed, starting the current launcher"
  rm -f -- "$NEW"
  start "$EXE"
  exit 1
fi

# The new launcher must name exactly the version we were offered.
if got=$(timeout 10 "$EXE" --version 2>/dev/null) && [ "$got" = "$WANTVER" ]; then
  start "$EXE"
  rm -rf -- "$BACKUP_DIR"
  rm -f -- "$LOG"
  exit 0
fi
log "installed version=$got expected=$WANTVER"
log "version mismatch, rolling back"

# Put the old executable back the same way: a copy beside it, renamed over it.
restore="${EXE%/*}/.${EXE##*/}.restore-$$"
if cp -p -- "$BACKUP_EXE" "$restore" && mv -f -- "$restore" "$EXE"; then
  start "$EXE"
  exit 2
fi
rm -f -- "$restore"
log "restore failed, launching from backup"
start "$BACKUP_EXE"
exit 3
)SH";

}  // namespace

std::string_view update_helper_script() { return kScript; }

}  // namespace orvex::update
