#!/usr/bin/env bash
# Lists every object of a unity build that inlines fewer calls than its files
# do when each is compiled alone, and fails if a unit's size limits refused any.
#
#   bash scripts/check-unity-inlining.sh <unity build> <per-file build> [jobs]
#
# Both folders are configured from the same sources with the same build type
# (the per-file one with -DCMAKE_UNITY_BUILD=OFF). Every object of a target that
# has units in the first build (a unit, or a file of that target compiled
# alone) is compiled again with that build's command, and each of its files
# with the second build's command, all with GCC's report of the calls it
# inlined; the units' reports also give the reason of each call not inlined. A
# call inlined in a file alone but not in its unit is listed as lost, with the
# unit's reason. GCC's unit-wide limit (inline-unit-growth) is the build's to
# set, so a loss to it fails the check. Other losses come from the merge
# itself and are listed for reading: a function called from several files of
# a unit is no longer called once, and a virtual call sees every override in
# the unit (no reason given: the call was never a direct one). Calls that only
# the unit inlines are counted as gains; static initialisers are left out (a
# unit has one for all its files). The reports stay in <unity build>/unity-inlining/.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '5p' "$0" | sed 's/^# *//'
  exit 2
fi
unity="$(cd "$1" && pwd)"
files="$(cd "$2" && pwd)"
jobs="${3:-4}"
out="$unity/unity-inlining"
rm -rf "$out"
mkdir -p "$out"

# The compile commands of a build, as ninja runs them from the build folder.
compiles() { ninja -C "$1" -t commands | grep -E ' -c [^ ]+$' || true; }
compiles "$unity" > "$out/unity-commands"
compiles "$files" > "$out/file-commands"

# One compile of <command> run in <build folder>, with GCC's inlining report
# of the given kinds in <report>, and no object or dependency file.
reporting() { # <command> <build folder> <kinds> <report>
  printf 'cd %q && %s\n' "$2" "$(sed -E 's/ -o [^ ]+//; s/ -MD//; s/ -M[TF] [^ ]+//g' <<<"$1") -o /dev/null -fopt-info-inline-$3=$4"
}

targets="$(find "$unity/CMakeFiles" -mindepth 2 -maxdepth 2 -type d -name Unity | sed -E 's|.*/CMakeFiles/(.*)\.dir/Unity|\1|')"
if [ -z "$targets" ]; then
  echo "$unity has no units" >&2
  exit 2
fi
: > "$out/jobs"
n=0
for target in $targets; do
  while IFS= read -r command; do
    source="${command##* -c }"
    n=$((n + 1))
    mkdir -p "$out/$n"
    echo "$source" > "$out/$n/object"
    reporting "$command" "$unity" optimized-missed "$out/$n/unit.txt" >> "$out/jobs"
    case "$source" in
      */Unity/unity_*) mapfile -t members < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$source") ;;
      *) members=("$source") ;;
    esac
    m=0
    for member in "${members[@]}"; do
      m=$((m + 1))
      alone="$(awk -v end=" -c $member" 'substr($0, length($0) - length(end) + 1) == end' "$out/file-commands" | head -n 1)"
      if [ -z "$alone" ]; then
        echo "$files compiles no $member" >&2
        exit 2
      fi
      reporting "$alone" "$files" optimized "$out/$n/file-$m.txt" >> "$out/jobs"
    done
  done < <(grep -F -- "-o CMakeFiles/$target.dir/" "$out/unity-commands")
done

echo "compiling $n objects and their files alone ($(wc -l < "$out/jobs") compiles, $jobs at a time)"
CCACHE_DISABLE=1 xargs -d '\n' -n 1 -P "$jobs" sh -c < "$out/jobs"

# Paths without the build folders (the layers' include roots lie in them).
paths() { sed -E "s#^($unity|$files)/#<build>/#"; }

# "<call site> <callee> into <caller>" for each inlined call, without GCC's
# node numbers, clone suffixes and names of template parameters, which differ
# between the two compiles.
inlined() {
  { grep -hE ': optimized: +Inlin(ed|ing) ' "$@" || true; } |
    grep -vE '__static_initialization_and_destruction|static initializers for|_GLOBAL__sub_I' | paths |
    sed -E 's/ which now has .*//; s/\.$//; s/: optimized: +Inlin(ed|ing) / /
            s#/[0-9]+([ .,]|$)#\1#g; s/\.(constprop|isra|part|cold|localalias)(\.[0-9]+)?//g; s/\<_[A-Z][A-Za-z0-9]*\>/_T/g
            s/< ?<template-parameter-[0-9-]+> ?>/<_T>/g; s/auto:[0-9]+/auto/g' |
    sort -u
}

# "<call site>\t<reason>" for each call the unit did not inline.
refused() {
  { grep -hE ': missed: ' "$1" || true; } | paths | sed -E 's/^([^ ]+): missed: .*, ([^,]+)$/\1\t\2/' | sort -u
}

limited=0
other=0
for dir in "$out"/*/; do
  inlined "$dir"unit.txt > "$dir"unit.keys
  inlined "$dir"file-*.txt > "$dir"files.keys
  comm -23 "$dir"files.keys "$dir"unit.keys > "$dir"lost
  refused "$dir"unit.txt > "$dir"refused
  # Each lost call with the unit's reasons at its call site.
  awk -F '\t' 'NR == FNR { why[$1] = why[$1] == "" ? $2 : why[$1] "; " $2; next }
                { site = $0; sub(/ .*/, "", site)
                  print (site in why ? why[site] : "no reason given") "\t" $0 }' \
    "$dir"refused "$dir"lost > "$dir"lost-why
  to_limit="$(grep -c 'inline-unit-growth' "$dir"lost-why || true)"
  echo "$(sed "s#^$unity/##" "$dir"object): $(wc -l < "$dir"files.keys) calls inlined alone;" \
    "lost $(wc -l < "$dir"lost), $to_limit of them to the unit's size limit; gained $(comm -13 "$dir"files.keys "$dir"unit.keys | wc -l)"
  sed -E 's/^([^\t]*)\t(.*)$/  lost: \2\n        (\1)/' "$dir"lost-why
  if [ "$to_limit" -gt 0 ]; then
    limited=$((limited + 1))
  elif [ -s "$dir"lost ]; then
    other=$((other + 1))
  fi
done
echo "$limited of $n objects lose inlined calls to the unit's size limit; $other lose calls only for other reasons"
[ "$limited" -eq 0 ]
