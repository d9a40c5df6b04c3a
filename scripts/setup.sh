#!/usr/bin/env bash
# Installs the Debian packages Quillmark needs (and, with --tests, those its
# tests need). Does nothing when they are all installed already.
#
# Another program holding the package manager's locks (the daily update a
# fresh machine runs in its first minutes, an install in another terminal,
# another checkout's set-up) makes apt-get fail at once; the set-up waits for
# the locks instead, saying so, and gives up after QM_PACKAGE_LOCK_WAIT
# seconds (600 unless set) naming the lock and the process that holds it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lists=("$here/packages.txt")
[[ "${1:-}" == "--tests" ]] && lists+=("$here/test-packages.txt")

package_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
lock_wait_seconds="${QM_PACKAGE_LOCK_WAIT:-600}"
lock_wait_start=$SECONDS

# Prints "<lock>, held by process <pid> (<command>)" for the first of the
# package locks that a process holds, nothing when none is held. Read from
# /proc/locks, so it needs neither root nor a tool the machine may lack.
held_package_lock() {
  local lock inode pid command
  for lock in "${package_locks[@]}"; do
    inode="$(stat -c %i "$lock" 2>/dev/null)" || continue
    # The kernel names a locked file by device and inode ("fe:00:405102"); the
    # inode alone is taken, as a layered file system's device differs from the
    # one stat gives. Holders only: a process waiting for it has "->" in its line.
    pid="$(awk -v inode="$inode" '$2 != "->" && $6 ~ (":" inode "$") && $5 > 0 { print $5; exit }' /proc/locks)"
    [ -n "$pid" ] || continue
    command="$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ $//')"
    echo "$lock, held by process $pid (${command:-gone})"
    return
  done
}

# Waits while a package lock is held, within the set-up's one allowance.
wait_for_package_locks() {
  local holder said=""
  while holder="$(held_package_lock)" && [ -n "$holder" ]; do
    if ((SECONDS - lock_wait_start >= lock_wait_seconds)); then
      echo "setup: gave up after waiting ${lock_wait_seconds} s for the package manager: $holder" >&2
      return 1
    fi
    if [ "$holder" != "$said" ]; then
      echo "Waiting for the package manager: $holder"
      said="$holder"
    fi
    sleep 2
  done
}

# Runs apt-get once no lock is held. A lock taken between the check and
# apt-get's own attempt makes it fail at once: it is run again while the
# failure came with a lock held, and its own failure is final otherwise.
run_apt_get() {
  local status
  while :; do
    wait_for_package_locks || return 1
    status=0
    "$@" || status=$?
    [ "$status" = 0 ] && return 0
    [ -n "$(held_package_lock)" ] || return "$status"
  done
}

missing=()
while read -r pkg; do
  [[ -z "$pkg" ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < <(cat "${lists[@]}")

if ((${#missing[@]})); then
  sudo=()
  [[ "$(id -u)" != 0 ]] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  run_apt_get "${sudo[@]}" apt-get update -q
  run_apt_get "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
