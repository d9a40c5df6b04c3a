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
bad=()
for file in "${files[@]}"; do
  "$format" --dry-run -Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done
if ((${#bad[@]})); then
  echo "check-format: ${#bad[@]} of ${#files[@]} sources do not match .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} sources match .clang-format"
