#!/usr/bin/env bash
# Runs a command with an X server of its own: a 1280 x 1024 x 24 Xvfb screen
# without a window manager, on a display number the server picks, so GUI test
# processes that run side by side never share the pointer, the keyboard focus
# or the screen. The server goes when the command ends.
#
# No file is made: ctest ends a test past its time limit by killing it and
# its children at once, so a folder of this script's would stay behind.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "own-display: Xvfb is not installed (Debian package xvfb)" >&2
  exit 1
fi
# The server writes its display number to the pipe once it accepts
# connections; what it says before that comes through the same pipe and is
# shown when it does not start. On a busy machine a start can take many
# seconds (the keyboard map is compiled by another program), and other X
# servers start and stop beside this one: a server that ends because the
# number it picked was taken meanwhile ("Server is already active") is
# followed by another, which picks again.
number=""
log=""
server=""
# Says why, with what the server said, and ends the server if it still runs.
fail() {
  echo "own-display: $1" >&2
  printf '%s' "$log" >&2
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  exit 1
}
start_seconds=30
for attempt in 1 2 3 4 5; do
  exec {from_server}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>&1)
  server=$!
  log=""
  # A line's start read before a wait timed out: the server writes its number
  # and the line's end in two writes, and a busy machine can hold it between
  # them for longer than a wait.
  partial=""
  deadline=$((SECONDS + start_seconds))
  while [ -z "$number" ]; do
    line=""
    if IFS= read -r -t 1 line <&"$from_server"; then
      line="$partial$line"
      partial=""
      if [[ "$line" =~ ^[0-9]+$ ]]; then
        number="$line"
      else
        log+="$line"$'\n'
      fi
      continue
    elif [ $? -le 128 ]; then
      # The pipe closed: the server ended.
      log+="$partial$line"
      break
    fi
    partial+="$line"
    [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb gave no display number in $start_seconds s"
  done
  [ -n "$number" ] && break
  wait "$server" 2>/dev/null
  server=""
  exec {from_server}<&-
  if ! grep -q -E "already active|Could not create lock" <<<"$log" || [ "$attempt" = 5 ]; then
    fail "Xvfb did not start:"
  fi
  echo "own-display: the display Xvfb picked was taken meanwhile; starting another" >&2
done
# Whatever the server says later is read and dropped, so that it never
# blocks on a full pipe; the command does not inherit the pipe.
cat <&"$from_server" >/dev/null &
exec {from_server}<&-
export DISPLAY=":$number"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
