#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Quillmark and its tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test under
# Xvfb. Any sanitizer report aborts the test that raised it, so it fails.
# At the end (also after a failure) it prints how long each phase took.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

phases=()
phase_start=0
phase_name=""
run_start="$(date +%s)"
begin() {
  phase_name="$1"
  phase_start="$(date +%s)"
}
end() {
  phases+=("$(printf '%-34s %6d s' "$phase_name" "$(($(date +%s) - phase_start))")")
  phase_name=""
}
budget() {
  local status=$?
  [ -n "$phase_name" ] && phases+=("$(printf '%-34s %6d s  (stopped here)' "$phase_name" "$(($(date +%s) - phase_start))")")
  echo
  echo "Time budget ($(nproc) cores):"
  printf '  %s\n' "${phases[@]}"
  printf '  %-34s %6d s\n' "whole run" "$(($(date +%s) - run_start))"
  exit "$status"
}
trap budget EXIT

begin "packages"
bash "$top/scripts/setup.sh" --tests
end

# An include that goes up the layers, or a system library's header outside
# platform/, fails the run before anything is built.
begin "layer check"
bash "$top/scripts/check-layers.sh"
end

# Every source in the house style (.clang-format).
begin "format check"
bash "$top/scripts/check-format.sh"
end

begin "build: sanitizers"
build="$top/build/asan"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF
cmake --build "$build"
end

# The README's run command builds the program in Release under build/release.
# On a whole run that build goes on beside the ThreadSanitizer build and the
# tests, at the lowest priority, so the run check below only starts what it
# built; the tests meanwhile run on a loaded machine, as they must bear. It
# builds the benchmarks too, in the build they are run from by hand, so one
# that stops compiling fails the run (in the sanitizer build, the framework's
# unpatched copy that one of them compares with took some 330 s of compile
# jobs).
release_log="$top/build/release-build.log"
release_pid=""
build_release() {
  cmake -S "$1" -B "$1/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=ON &&
    cmake --build "$1/build/release"
}
if [ "$#" -eq 0 ]; then
  # A process group of its own, so that it can be stopped as one below.
  setsid nice -n 19 bash -c "$(declare -f build_release); build_release \"\$1\"" release "$top" >"$release_log" 2>&1 &
  release_pid=$!
fi

# The player's threads, the dynamics' cross-thread settings, the CD media
# watcher's thread and the wake event the player's reader sleeps on are also
# checked under ThreadSanitizer, in a build of their own (it cannot share a
# build with AddressSanitizer); that build compiles only these suites' files.
# JUCE stays uninstrumented there too.
begin "build: ThreadSanitizer"
tsan="$top/build/tsan"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TSAN=ON -DQM_BUILD_BENCH=OFF
cmake --build "$tsan" --target test_engine_dsp_unit test_platform_unit test_app_unit test_app_gui test_session_gui test_ui_gui
end

begin "tests: ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/test_engine_dsp_unit" --gtest_filter='PlayerTest.*:DynamicControl.*'
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/test_platform_unit" --gtest_filter='CdMediaWatcher.*:WakeEvent.*'
# The controller with the player's threads and a device thread; the
# framework's message loop needs a display.
TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" "$top/tests/support/own-display.sh" \
  "$tsan/tests/test_app_unit" --gtest_filter='Host*'
TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" "$top/tests/support/own-display.sh" \
  "$tsan/tests/test_app_gui" --gtest_filter='AddSongs*'
# File export, burning and erasing: the session, converter and normalise
# threads with the controller and the message thread (burns onto image
# targets stay out: the disc library's own threads are not instrumented).
TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" "$top/tests/support/own-display.sh" \
  "$tsan/tests/test_session_gui" --gtest_filter='FileExport*:Normalize*:CancelAndPause*:BurnOutput*:DiscSessions*'
# The disc sheets' reload threads: scanning while media-change messages
# arrive, and polling while Eject, Burn and Erase are pressed; the picture
# view's loading thread while files change and the view goes.
TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" "$top/tests/support/own-display.sh" \
  "$tsan/tests/test_ui_gui" --gtest_filter='DiscOpen.*:DiscBurnSheetTest.*:PictureView.*:PreviewPanel.*'
end

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
jobs="$(nproc)"
# Each label is run on its own so the budget shows where the time goes; a
# failure in one label still runs the others before the run fails.
failed=0
if [ "$#" -eq 0 ]; then
  for label in unit integration gui; do
    begin "tests: $label"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" -L "^$label\$" || failed=1
    end
  done
else
  begin "tests: ctest $*"
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || failed=1
  end
fi

# The README's run command, once, as a user starts it (only for a whole run:
# arguments narrow the run to some tests).
if [ -n "$release_pid" ]; then
  begin "build: Release (rest)"
  # Beside other work at the normal priority (a busy machine), the lowest
  # priority gets next to no time: a build still going is stopped here and
  # what it left is built at the normal priority.
  release_ok=1
  if kill -0 "$release_pid" 2>/dev/null; then
    kill -TERM -- "-$release_pid" 2>/dev/null || true
    wait "$release_pid" || true
    echo "--- the rest, at the normal priority" >>"$release_log"
    build_release "$top" >>"$release_log" 2>&1 || release_ok=0
  else
    wait "$release_pid" || release_ok=0
  fi
  if [ "$release_ok" = 0 ]; then
    tail -n 40 "$release_log" >&2
    echo "the Release build of the run command failed (see $release_log)" >&2
    exit 1
  fi
  end
  begin "run check"
  bash "$top/scripts/run-check.sh"
  end
fi
exit "$failed"
