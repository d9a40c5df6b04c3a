#!/usr/bin/env bash
# The monkey test: the built program under an X server of its own, playing
# through a JACK server of its own on the dummy back end, with about thirty
# generated songs of mixed formats, driven by seeded random input: every
# shortcut, Return, Escape, Delete, Tab, typing, clicks and drags in every
# window it opens, and quits by Ctrl+Q, by the window's close message and by
# SIGTERM (after each of which it is started again).
#
# It fails on a crash or an exit status other than 0, a sanitizer report, a
# quit that does not leave the normal-quit mark (the next start would ask the
# crash question), a message thread that is stuck outside its event loop for
# 10 s, a thread that spins at full CPU for 30 s, or a box the program keeps
# up however it is answered.
#
# Every event goes to a log (one tab-separated line each), so a failing seed
# replays: `--replay LOG` performs the logged events again with the same
# checks. What the program does in between depends on timing, so a replay
# meets the same windows in nearly every case, not in every one.
#
#   bash scripts/monkey.sh [--minutes N] [--seed S] [--events N]
#                          [--build DIR] [--work DIR] [--replay LOG]
#   bash scripts/monkey.sh --test --program EXE --windows EXE --work DIR
#
#   --minutes N   runs seeds S, S+1, ... until N minutes have passed
#   --seed S      the first seed (default: from the clock); alone, one seed
#   --events N    events per seed (default 400; 100 in the test mode)
#   --build DIR   the build folder (default build/asan); its Quillmark and
#                 tests/monkey helper are built first when missing
#   --test        the short fixed run of the test command (a few seeds)
#
# The program's sanitizer settings are those of scripts/test.sh unless the
# environment already has them.
set -u
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

minutes=0
seed=""
events=""
build="$top/build/asan"
work=""
replay=""
test_mode=0
program=""
windows_tool=""
inner=0
argv=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --events) events="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --replay) replay="$2"; shift 2 ;;
    --test) test_mode=1; shift ;;
    --program) program="$2"; shift 2 ;;
    --windows) windows_tool="$2"; shift 2 ;;
    --inner) inner=1; shift ;;
    *) echo "monkey: unknown argument $1" >&2; exit 2 ;;
  esac
done

for tool in Xvfb xdotool jackd sox ffmpeg lame flock; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "monkey: $tool is not installed (see scripts/test-packages.txt)" >&2
    exit 1
  fi
done

# An X server of its own: the script runs itself again inside one.
if [ "$inner" -eq 0 ]; then
  if [ -z "$program" ]; then
    program="$build/Quillmark"
    windows_tool="$build/tests/qm_monkey_windows"
    if [ ! -x "$program" ] || [ ! -x "$windows_tool" ]; then
      if [ ! -d "$build" ]; then
        echo "monkey: no build under $build; run scripts/test.sh first (or name --build)" >&2
        exit 1
      fi
      nice -n 5 cmake --build "$build" --target Quillmark qm_monkey_windows || exit 1
    fi
  fi
  [ -n "$work" ] || work="$build/test-artifacts/monkey"
  exec bash "$top/tests/support/own-display.sh" bash "${BASH_SOURCE[0]}" "${argv[@]}" --inner \
    --program "$program" --windows "$windows_tool" --work "$work"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

mkdir -p "$work"
work="$(cd "$work" && pwd)"
home="$(mktemp -d "$work/home.XXXXXX")"
songs="$home/songs"
mkdir -p "$songs"
summary="$work/summary.txt"
: >"$summary"

pid=0
jack=0
cleanup() {
  [ "$pid" -gt 0 ] && kill -KILL "$pid" 2>/dev/null
  if [ "$jack" -gt 0 ]; then
    (
      flock 9
      kill -TERM "$jack" 2>/dev/null
      wait "$jack" 2>/dev/null
    ) 9>/tmp/quillmark-jack-test.lock
  fi
  rm -rf "$home"
}
trap cleanup EXIT

say() { echo "monkey: $*" | tee -a "$summary" >&2; }

# ---- the songs: about thirty short ones of mixed formats and names

make_songs() {
  local i=0 rate bits channels name
  local rates=(44100 48000 22050 32000 96000)
  for i in $(seq 1 30); do
    rate=${rates[$((i % ${#rates[@]}))]}
    channels=$((1 + i % 2))
    bits=$((i % 3 == 0 ? 24 : 16))
    name=$(printf 'song %02d' "$i")
    [ $((i % 7)) -eq 0 ] && name="$name ソング é"
    local wav="$home/src-$i.wav"
    sox -q -n -r "$rate" -c "$channels" -b "$bits" "$wav" synth "$((1 + i % 3)).$((i % 10))" \
      sine "$((200 + i * 37))" vol 0.4 2>/dev/null || return 1
    case $((i % 6)) in
      0 | 1) cp "$wav" "$songs/$name.wav" ;;
      2) sox -q "$wav" "$songs/$name.aiff" ;;
      3) sox -q "$wav" -b 16 -r 44100 -t wav - | lame --quiet --tt "Title $i" --ta "Artist" - "$songs/$name.mp3" ;;
      4) ffmpeg -loglevel error -y -i "$wav" -c:a aac -b:a 96k "$songs/$name.m4a" ;;
      5) if [ $((i % 12)) -eq 5 ]; then
           ffmpeg -loglevel error -y -i "$wav" -ar 44100 -c:a wmav2 "$songs/$name.wma"
         else
           ffmpeg -loglevel error -y -i "$wav" -c:a alac "$songs/$name alac.m4a"
         fi ;;
    esac || return 1
    rm -f "$wav"
  done
  # A three-second audio disc image standing in for a CD drive.
  sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw "$home/disc.bin" synth 3 sine 330 vol 0.3 || return 1
  printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$home/disc.cue"
}

# ---- the settings: sound through JACK, exports into the home folder

# The settings file is the framework's binary property file: "PROP", the
# number of values (32-bit little-endian), then name and value as
# zero-terminated UTF-8 texts.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x00\\x00"; }
write_settings() {
  local file="$home/config/Quillmark/Quillmark.settings"
  mkdir -p "$home/config/Quillmark" "$home/exports" "$home/scratch"
  local values=("AudioDriverType" "1" "AudioDevice" "system" "AudioSampleRate" "44100"
                "Export_File_OutputPath" "$home/exports" "Export_Disc_TempDirectory" "$home/scratch")
  {
    printf 'PROP'
    le32 $((${#values[@]} / 2))
    for v in "${values[@]}"; do printf '%s\0' "$v"; done
  } >"$file"
}

# The normal-quit mark: 1 once the program has ended as it should.
normal_quit_mark() {
  tr '\0' '\n' <"$home/config/Quillmark/Quillmark.settings" 2>/dev/null |
    awk 'found { print; exit } tolower($0) == "apphasnormallyquit" { found = 1 }'
}

# ---- the JACK server (turns with other test runs are taken through a lock
# while servers start and stop: one that exits disturbs others starting)

start_jack() {
  export JACK_DEFAULT_SERVER="quillmark-monkey-$$"
  export JACK_NO_AUDIO_RESERVATION=1
  exec 9>/tmp/quillmark-jack-test.lock
  flock 9
  jackd --no-realtime -t 30000 -d dummy -r 44100 -p 512 >"$work/jackd.log" 2>&1 9>&- &
  jack=$!
  sleep 2
  exec 9>&-
  kill -0 "$jack" 2>/dev/null || { say "jackd did not start: $(tail -3 "$work/jackd.log")"; return 1; }
}

# ---- the program

log=""        # the current seed's event log
out=""        # the program's output of the current seed
run_start=0
starts=0

now_ms() { date +%s%3N; }

windows_now() { "$windows_tool" list 2>/dev/null; }

# Sets `main_window` to the id of the main window, waiting up to the seconds
# given; fails when the crash question shows instead.
main_window=""
wait_for_main() {
  local limit=$1 end line
  end=$(($(date +%s) + limit))
  main_window=""
  while [ "$(date +%s)" -lt "$end" ]; do
    while read -r line; do
      case "$line" in
        *" - QUILLMARK") main_window="${line%% *}"; return 0 ;;
        # After a failure the program was killed, and the question is due;
        # otherwise every earlier run ended normally and it is a fault.
        *" QUILLMARK")
          if [ "$killed" -eq 1 ]; then
            killed=0
            echo "# the crash question after a killed run, answered with Escape" >>"$log"
            timeout 10 xdotool windowfocus "${line%% *}" key Escape 2>/dev/null
          else
            fail "the start shows the crash question: $line"
            return 1
          fi ;;
      esac
    done < <(windows_now)
    program_alive || { check_exit; return 1; }
    sleep 0.25
  done
  fail "the main window did not show in $limit s"
  return 1
}

start_program() {
  local files=("$songs"/*)
  starts=$((starts + 1))
  (cd "$songs" && exec "$program" "${files[@]}") >>"$out" 2>&1 &
  pid=$!
  run_start=$(date +%s)
  echo "# start $starts pid $pid" >>"$log"
  reset_watch
  wait_for_main 120
}

program_alive() {
  local state
  [ "$pid" -gt 0 ] || return 1
  state=$(sed -e 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != "Z" ]
}

failed=0
killed=0
fail() {
  failed=1
  [ "$pid" -gt 0 ] && killed=1
  say "FAIL (seed $current_seed, event $event_index): $*"
  say "  event log: $log"
  say "  program output: $out"
  if [ "$pid" -gt 0 ]; then
    # Where each thread of the live program is, for the failure's cause.
    {
      echo "# threads of the program at the failure:"
      timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt 40' 2>&1 | grep -E '^(Thread|#)'
    } >>"$out"
    kill -KILL "$pid" 2>/dev/null
    # Reaped before anything else starts: a dying program still holds the
    # single-instance lock, and the next start would hand its files over.
    wait "$pid" 2>/dev/null
  fi
  pid=0
}

sanitizer_report() {
  grep -qE 'ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' "$out" 2>/dev/null
}

# The program has ended: status 0, no report and the mark, or a failure.
check_exit() {
  local status
  wait "$pid"
  status=$?
  pid=0
  echo "# ended with status $status" >>"$log"
  if sanitizer_report; then
    fail "a sanitizer report (status $status)"
  elif [ "$status" -ne 0 ]; then
    fail "the program ended with status $status"
  elif [ "$(normal_quit_mark)" != "1" ]; then
    fail "the program ended without the normal-quit mark (it is '$(normal_quit_mark)')"
  else
    quits=$((quits + 1))
    return 0
  fi
  return 1
}

# ---- watching the process: a stuck message thread, a spinning thread, a box
# that cannot be left

# The message thread waits for events in one of these calls (poll, select,
# pselect6, ppoll, epoll_wait, epoll_pwait, epoll_pwait2), or, inside a modal
# box's loop, in the 1 ms sleeps (nanosleep, clock_nanosleep) with which the
# framework's loop looks for messages there. A thread that sleeps without
# reading its window events is caught by the window-event queue check below.
waiting_calls=" 7 23 35 230 232 270 271 281 441 "
last_waiting=0
# Bytes of window events the X server has queued for the program and it has
# not read yet: a queue that does not shrink for 10 s is a window that does
# not answer, wherever the program waits (a stopped process included).
x_queue_then=0
x_queue_since=0

# The receive queue of the program's connection to the X server: its socket
# is the peer of one of the server's sockets on .X11-unix.
x_queue() {
  ss -xap 2>/dev/null | awk -v want="pid=$pid," '
    { path[$6] = $5; if (index($0, want)) queue[$8] = $3 }
    END { for (p in queue) if (path[p] ~ /X11-unix/) { print queue[p]; exit } }'
}
declare -A cpu_then=()
cpu_then_at=0
declare -A window_since=()
declare -A window_tries=()
# The order in which the windows were first seen.
declare -A window_order=()
window_count=0
ticks=$(getconf CLK_TCK)

reset_watch() {
  last_waiting=$(now_ms)
  x_queue_then=0
  x_queue_since=0
  cpu_then=()
  cpu_then_at=$(date +%s)
  window_since=()
  window_tries=()
  window_order=()
}

# Per-thread CPU ticks: "tid ticks" lines.
thread_ticks() {
  local stat
  for stat in /proc/"$pid"/task/*/stat; do
    sed -e 's/^\([0-9]*\) .*) /\1 /' "$stat" 2>/dev/null | awk '{ print $1, $13 + $14 }'
  done
}

watch_process() {
  program_alive || return 0
  local call t
  call=$(cut -d' ' -f1 "/proc/$pid/task/$pid/syscall" 2>/dev/null)
  t=$(now_ms)
  # "running" is user code: the spin check below judges it.
  if [ "$call" = "running" ] || [[ "$waiting_calls" == *" $call "* ]]; then
    last_waiting=$t
  elif [ $((t - last_waiting)) -gt 10000 ]; then
    fail "the message thread has been stuck in system call $call for $(((t - last_waiting) / 1000)) s: $(cat /proc/$pid/task/$pid/wchan 2>/dev/null)"
    return 1
  fi
  local queue
  queue=$(x_queue)
  queue=${queue:-0}
  if [ "$queue" -eq 0 ] || [ "$queue" -lt "$x_queue_then" ]; then
    x_queue_since=0
  elif [ "$x_queue_since" -eq 0 ]; then
    x_queue_since=$t
  elif [ $((t - x_queue_since)) -gt 10000 ]; then
    fail "the program has not read its window events for $(((t - x_queue_since) / 1000)) s ($queue bytes waiting)"
    return 1
  fi
  x_queue_then=$queue
  local seconds=$(($(date +%s) - cpu_then_at))
  if [ "$seconds" -ge 30 ]; then
    local tid value
    while read -r tid value; do
      if [ -n "${cpu_then[$tid]:-}" ] && [ $((value - ${cpu_then[$tid]})) -ge $((seconds * ticks * 95 / 100)) ]; then
        fail "thread $tid ($(cat /proc/$pid/task/$tid/comm 2>/dev/null)) spun at full CPU for $seconds s"
        return 1
      fi
    done < <(thread_ticks)
    cpu_then=()
    while read -r tid value; do cpu_then[$tid]=$value; done < <(thread_ticks)
    cpu_then_at=$(date +%s)
  fi
  return 0
}

# A window other than the main one that stays 60 s is answered on purpose:
# Escape, Return, the close message; still there 20 s later, it is a box
# that cannot be left. Only the newest such window counts: a box over a
# chooser (its New Folder box) takes the keyboard and the mouse from it, so
# the chooser's time starts again once the box has gone.
watch_windows() {
  local line id seen=" " s newest=""
  s=$(date +%s)
  while read -r line; do
    id=${line%% *}
    [ "$id" = "$main_window" ] && continue
    case "$line" in *" - QUILLMARK") continue ;; esac
    if [ -z "${window_order[$id]:-}" ]; then
      window_count=$((window_count + 1))
      window_order[$id]=$window_count
    fi
    if [ -z "$newest" ] || [ "${window_order[$id]}" -gt "${window_order[$newest]}" ]; then
      newest=$id
    fi
  done < <(windows_now)
  while read -r line; do
    id=${line%% *}
    seen="$seen$id "
    [ "$id" = "$main_window" ] && continue
    case "$line" in *" - QUILLMARK") continue ;; esac
    if [ "$id" != "$newest" ]; then
      window_since[$id]=$s
      unset "window_tries[$id]"
      continue
    fi
    [ -n "${window_since[$id]:-}" ] || window_since[$id]=$s
    if [ $((s - ${window_since[$id]})) -ge 80 ]; then
      fail "a window that cannot be left: $line"
      return 1
    elif [ $((s - ${window_since[$id]})) -ge 60 ] && [ -z "${window_tries[$id]:-}" ]; then
      window_tries[$id]=1
      echo "# answering a window kept for 60 s: $line" >>"$log"
      timeout 10 xdotool windowfocus "$id" key Escape 2>/dev/null
      sleep 1
      timeout 10 xdotool windowfocus "$id" key Return 2>/dev/null
      sleep 1
      "$windows_tool" close "$id"
    fi
  done < <(windows_now)
  for id in "${!window_since[@]}"; do
    [[ "$seen" == *" $id "* ]] || unset "window_since[$id]" "window_order[$id]"
  done
  return 0
}

# ---- events

# Keys of the program's command table, and the keys of fields and lists.
shortcuts=(ctrl+n ctrl+shift+o ctrl+r ctrl+s ctrl+shift+s ctrl+o alt+o Delete BackSpace ctrl+z ctrl+shift+z
  ctrl+d ctrl+j ctrl+l space f t ctrl+Right ctrl+Left Right Left shift+Right shift+Left alt+Right alt+Left
  ctrl+alt+o ctrl+shift+e ctrl+shift+b ctrl+a F2 ctrl+Return ctrl+shift+i ctrl+comma ctrl+q)
plain_keys=(Return Return Escape Escape Delete Tab Tab shift+Tab Up Down Left Right Home End Prior Next space
  BackSpace plus minus 0 1 2 3 9 KP_Enter)
typed=(a b x Z 0 1 5 9 . - + ' ' é あ)
chooser_typed=(a b x Z 0 1 5 9)

# Performs one event; the target is a window named by its title (the topmost
# of that name), points are relative to it.
perform() {
  local action=$1 target=$2 args=$3 line id="" x=0 y=0
  while read -r line; do
    local rest=${line#* } name
    name=${rest#* * * * }
    if [ "$name" = "$target" ]; then
      id=${line%% *}
      read -r x y _ <<<"$rest"
    fi
  done < <(windows_now)
  if [ -z "$id" ] && [ "$action" != term ] && [ "$action" != wait ]; then
    echo "# no window named '$target'; skipped" >>"$log"
    return 0
  fi
  case "$action" in
    key) timeout 10 xdotool windowfocus "$id" key --clearmodifiers $args 2>/dev/null ;;
    type) timeout 20 xdotool windowfocus "$id" type --delay 20 "$args" 2>/dev/null ;;
    click)
      local cx cy button count
      read -r cx cy button count <<<"$args"
      timeout 10 xdotool mousemove $((x + cx)) $((y + cy)) click --repeat "$count" --delay 60 "$button" 2>/dev/null ;;
    drag)
      local x1 y1 x2 y2
      read -r x1 y1 x2 y2 <<<"$args"
      timeout 10 xdotool mousemove $((x + x1)) $((y + y1)) mousedown 1 sleep 0.05 \
        mousemove $((x + (x1 + x2) / 2)) $((y + (y1 + y2) / 2)) sleep 0.05 \
        mousemove $((x + x2)) $((y + y2)) sleep 0.05 mouseup 1 2>/dev/null ;;
    close) "$windows_tool" close "$id" ;;
    term) [ "$pid" -gt 0 ] && kill -TERM "$pid" 2>/dev/null ;;
    wait) sleep "$args" ;;
  esac
  return 0
}

event_index=0
current_seed=0
quits=0
total_events=0

# After each event: the program's state, and a new start once it has ended
# as it should.
after_event() {
  local i
  for i in 1 2 3; do
    sleep 0.05
    if sanitizer_report; then
      fail "a sanitizer report"
      return 1
    fi
    if ! program_alive; then
      check_exit || return 1
      start_program || return 1
      return 0
    fi
    watch_process || return 1
  done
  watch_windows || return 1
}

log_event() {
  printf '%s\t%s\t%s\t%s\t%s\n' "$event_index" "$(($(now_ms) / 100 % 10000000))" "$1" "$2" "$3" >>"$log"
}

# Chooses one event from the seed's generator and the windows up now. Only
# the main shell draws from RANDOM, so a seed gives one sequence.
choose_and_perform() {
  local lines=() line
  while read -r line; do lines+=("$line"); done < <(windows_now)
  if [ ${#lines[@]} -eq 0 ]; then
    log_event wait "" 0.2
    perform wait "" 0.2
    return
  fi
  # Mostly the topmost window (a box or menu that is up), else any.
  local pick=$((${#lines[@]} - 1))
  [ $((RANDOM % 10)) -ge 7 ] && pick=$((RANDOM % ${#lines[@]}))
  line=${lines[$pick]}
  local rest=${line#* } w h name
  read -r _ _ w h _ <<<"$rest"
  name=${rest#* * * * }
  local roll=$((RANDOM % 1000)) action args

  # The file choosers get keys only (no clicks, no Tab, no "..", no "/"),
  # so the program never leaves the test's own folders.
  case "$name" in
    "Open Songlist"* | "Save Songlist As"* | "Add Audio Files"* | "Open Folder"* | "Select "* | \
      ソングリストを開く* | 名前を付けてソングリストを保存* | オーディオファイルを追加* | フォルダを開く* | *を選択*)
      if [ "$roll" -lt 600 ]; then action=key; args=Escape
      elif [ "$roll" -lt 800 ]; then action=key; args=Return
      else action=type; args="${chooser_typed[$((RANDOM % ${#chooser_typed[@]}))]}${chooser_typed[$((RANDOM % ${#chooser_typed[@]}))]}"
      fi
      log_event "$action" "$name" "$args"
      perform "$action" "$name" "$args"
      return ;;
  esac

  if [ "$roll" -lt 220 ]; then
    action=key; args=${shortcuts[$((RANDOM % ${#shortcuts[@]}))]}
  elif [ "$roll" -lt 470 ]; then
    action=key; args=${plain_keys[$((RANDOM % ${#plain_keys[@]}))]}
  elif [ "$roll" -lt 550 ]; then
    local n=$((1 + RANDOM % 6)) k text=""
    for ((k = 0; k < n; k++)); do text="$text${typed[$((RANDOM % ${#typed[@]}))]}"; done
    action=type; args=$text
  elif [ "$roll" -lt 820 ]; then
    local button=1 count=1 r=$((RANDOM % 10))
    [ "$r" -ge 7 ] && count=2
    [ "$r" -eq 9 ] && button=3
    action=click; args="$((RANDOM % w)) $((RANDOM % h)) $button $count"
  elif [ "$roll" -lt 940 ]; then
    action=drag; args="$((RANDOM % w)) $((RANDOM % h)) $((RANDOM % w)) $((RANDOM % h))"
  elif [ "$roll" -lt 970 ]; then
    action=wait; args="0.$((1 + RANDOM % 9))"
  else
    # A quit: Ctrl+Q, the close message or SIGTERM, to the main window.
    name=""
    for line in "${lines[@]}"; do
      case "$line" in *" - QUILLMARK") rest=${line#* }; name=${rest#* * * * } ;; esac
    done
    case $((RANDOM % 3)) in
      0) action=key; args=ctrl+q ;;
      1) action=close; args="" ;;
      2) action=term; args="" ;;
    esac
  fi
  log_event "$action" "$name" "$args"
  perform "$action" "$name" "$args"
}

# The end of a seed: SIGTERM, and boxes answered, until the program has gone
# (a minute at most). A box gets "y" and then Return: "y" is the letter of
# the Yes that the question whether to stop a session and quit needs, which
# Return would answer No (Return presses the button with the keyboard focus,
# the first one); other boxes are answered by Return. A quit that is still
# open after that (a question answered No earlier, a refused start) is asked
# for again: SIGTERM every five seconds.
finish_program() {
  program_alive || { [ "$pid" -gt 0 ] && check_exit; return; }
  echo "# finishing with SIGTERM" >>"$log"
  kill -TERM "$pid" 2>/dev/null
  local end=$(($(date +%s) + 60)) line since=0 id
  while program_alive && [ "$(date +%s)" -lt "$end" ]; do
    sleep 1
    watch_process || return 1
    while read -r line; do
      case "$line" in
        *" - QUILLMARK") ;;
        *)
          id=${line%% *}
          timeout 5 xdotool windowfocus "$id" key y 2>/dev/null
          sleep 0.3
          timeout 5 xdotool windowfocus "$id" key Return 2>/dev/null ;;
      esac
    done < <(windows_now)
    since=$((since + 1))
    if [ "$since" -ge 5 ] && program_alive; then
      echo "# SIGTERM again: the program runs on" >>"$log"
      kill -TERM "$pid" 2>/dev/null
      since=0
    fi
  done
  if program_alive; then
    fail "the program did not end within a minute of SIGTERM; its windows: $(windows_now | cut -d' ' -f6- | paste -sd'|')"
    return 1
  fi
  check_exit
}

run_seed() {
  current_seed=$1
  local count=$2
  log="$work/seed-$current_seed.log"
  out="$work/seed-$current_seed.out"
  : >"$log"
  : >"$out"
  echo "# seed $current_seed, $count events" >>"$log"
  RANDOM=$current_seed
  starts=0
  start_program || return 1
  for ((event_index = 1; event_index <= count; event_index++)); do
    choose_and_perform
    total_events=$((total_events + 1))
    after_event || return 1
  done
  finish_program || return 1
  say "seed $current_seed: $count events, $starts starts, passed"
}

run_replay() {
  local file=$1 i action target args
  current_seed="replay"
  log="$work/replay.log"
  out="$work/replay.out"
  : >"$log"
  : >"$out"
  starts=0
  start_program || return 1
  local line rest
  # Fields split by hand: read would join the empty target of a wait.
  while IFS= read -r line; do
    case "$line" in '#'* | '') continue ;; esac
    i=${line%%$'\t'*}
    rest=${line#*$'\t'}
    rest=${rest#*$'\t'}
    action=${rest%%$'\t'*}
    rest=${rest#*$'\t'}
    target=${rest%%$'\t'*}
    args=${rest#*$'\t'}
    event_index=$i
    log_event "$action" "$target" "$args"
    perform "$action" "$target" "$args"
    total_events=$((total_events + 1))
    after_event || return 1
  done <"$file"
  finish_program || return 1
  say "replay of $file: $total_events events, passed"
}

make_songs || { say "the songs could not be made"; exit 1; }
write_settings
export HOME="$home" XDG_CONFIG_HOME="$home/config"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
export XDG_RUNTIME_DIR="$home/runtime"
export QUILLMARK_CD_IMAGES="$home/disc.cue" QUILLMARK_BURN_IMAGES="$home/burned"
start_jack || exit 1
# The close message's atoms exist before the program looks them up.
"$windows_tool" list >/dev/null

began=$(date +%s)
if [ -n "$replay" ]; then
  run_replay "$replay"
elif [ "$test_mode" -eq 1 ]; then
  # The fixed seeds of the test command: a few minutes at most on a small
  # machine with the sanitizer build.
  for s in 1 2; do
    run_seed "$s" "${events:-100}"
  done
else
  [ -n "$seed" ] || seed=$(($(date +%s) % 100000))
  s=$seed
  while :; do
    # A failing seed is reported and the run goes on with the next.
    run_seed "$s" "${events:-400}"
    s=$((s + 1))
    [ "$minutes" -gt 0 ] || break
    [ $(($(date +%s) - began)) -lt $((minutes * 60)) ] || break
  done
fi
elapsed=$(($(date +%s) - began))
say "$total_events events, $quits ends checked, $((elapsed / 60)) min $((elapsed % 60)) s; logs under $work"
if [ "$failed" -ne 0 ]; then
  exit 1
fi
exit 0
