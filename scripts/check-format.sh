#!/usr/bin/env bash
# Checks that every C++ source of the program, its tests and benchmarks
# matches the house style (.clang-format); lists the files that do not.
# Mend them with: clang-format-14 -i <files>
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
format="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "$format" ]; then
  echo "check-format: clang-format is not installed (Debian package clang-format)" >&2
  exit 1
fi
mapfile -t files < <(find platform engine disc app session ui resources tests bench \
  -path tests/fuzz/seeds -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
# Batches of files on every core: one process per file took over a minute on
# two cores. Each file that does not match is named in an error line.
status=0
report="$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 40 -P "$(nproc)" "$format" --dry-run -Werror 2>&1 >/dev/null)" || status=$?
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if ((status != 0 && ${#bad[@]} == 0)); then
  echo "check-format: $format failed:" >&2
  echo "$report" >&2
  exit 1
fi
if ((${#bad[@]})); then
  echo "check-format: ${#bad[@]} of ${#files[@]} sources do not match .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} sources match .clang-format"
