#!/usr/bin/env bash
# Checks the README's run command as a user would meet it: runs
# scripts/run.sh once, with fresh settings, under an X server of its own;
# waits for the main window of an empty list, keeps a capture of the screen
# (build/run-check.png), sends Ctrl+Q and expects the program to end with
# status 0.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
# The program opens JACK as a client, and JACK's library keeps a database in
# /dev/shm, which stays in memory until the machine restarts: the check
# removes it again when it made it and no process has it mapped any more.
jack_db="/dev/shm/jack_db-$(id -u)"
[ -e "$jack_db" ] && jack_db=""
tidy() {
  rm -rf "$work"
  if [ -n "$jack_db" ] && [ -e "$jack_db" ] && ! grep -qsF "$jack_db/" /proc/[0-9]*/maps; then
    rm -rf "$jack_db"
  fi
}
trap tidy EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"

check() {
  local top="$1" work="$2"
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    bash "$top/scripts/run.sh" >"$work/run.log" 2>&1 &
  local pid=$! window=""
  # The first run builds the program before it starts.
  for _ in $(seq 1 1800); do
    window="$(xdotool search --name '^untitled\.qmpl - QUILLMARK$' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run-check: the program ended before its window showed:" >&2
      tail -n 40 "$work/run.log" >&2
      return 1
    fi
    sleep 1
  done
  if [ -z "$window" ]; then
    echo "run-check: no window named 'untitled.qmpl - QUILLMARK' in 30 minutes" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 2
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 "$top/build/run-check.png" ||
    echo "run-check: no screen capture (ffmpeg)" >&2
  timeout 30 xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q || true
  # A program that does not quit fails the check instead of holding the run.
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 60 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "run-check: the program did not quit within 60 s of Ctrl+Q" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    tail -n 40 "$work/run.log" >&2
    return 1
  fi
  local status=0
  wait "$pid" || status=$?
  if [ "$status" != 0 ]; then
    echo "run-check: the program ended with status $status" >&2
    tail -n 40 "$work/run.log" >&2
    return 1
  fi
  echo "run-check: started, showed its window, quit with status 0"
}
export -f check
"$top/tests/support/own-display.sh" bash -c 'check "$0" "$1"' "$top" "$work"
