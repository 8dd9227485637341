#!/bin/bash
# Compares what each core library and each core test folder includes with
# what its CMakeLists.txt declares: a library (or test) that includes
# "<lib>/..." of another core library must list qv::<lib>, and one that lists
# qv::<lib> must include it. The include folders refuse an include of a
# library that is not linked at all; this catches the ones that compile only
# because another dependency brings them along, and the stale ones.
# Usage: scripts/check-deps.sh [SOURCE_DIR]; prints every mismatch, status 1 if any.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

libraries=()
for dir in src/core/*/; do
  name=$(basename "$dir")
  grep -q "qv_core_library($name\b" "$dir/CMakeLists.txt" 2>/dev/null && libraries+=("$name")
done
is_library() {
  local l
  for l in "${libraries[@]}"; do [ "$l" = "$1" ] && return 0; done
  return 1
}

# The core libraries a folder's sources include, other than `own`; the tests'
# accounting fixture stands for the data module it opens.
included() {
  local folder=$1 own=$2 lib
  { grep -rhoE '^#include "[a-z_]+/' "$folder" --include='*.h' --include='*.cpp' | sed -E 's/^#include "//; s|/$||'
    grep -rqs '^#include "support/accounting_fixture.h"' "$folder" && echo accounting; } |
    sort -u | while read -r lib; do
      [ "$lib" != "$own" ] && is_library "$lib" && echo "$lib"
    done
}

# The qv:: libraries named after DEPS in the folder's call of `function`.
declared() {
  local cmake=$1 function=$2
  tr '\n' ' ' <"$cmake" | grep -oE "$function\([a-z_]+ DEPS[^)]*\)" | grep -oE 'qv::[a-z_]+' | sed 's/qv:://' | sort -u
}

status=0
compare() {
  local what=$1 inc=$2 dec=$3 lib
  for lib in $(comm -23 <(echo "$inc") <(echo "$dec")); do
    echo "$what includes $lib/ without declaring qv::$lib"
    status=1
  done
  for lib in $(comm -13 <(echo "$inc") <(echo "$dec")); do
    echo "$what declares qv::$lib without including it"
    status=1
  done
}

for lib in "${libraries[@]}"; do
  compare "src/core/$lib" "$(included "src/core/$lib" "$lib")" "$(declared "src/core/$lib/CMakeLists.txt" qv_core_library)"
done
for dir in tests/core/*/ tests/cli/; do
  dir=${dir%/}
  [ -f "$dir/CMakeLists.txt" ] || continue
  compare "$dir" "$(included "$dir" "")" "$(declared "$dir/CMakeLists.txt" qv_test)"
done
[ $status = 0 ] && echo "every core library and core test declares exactly the libraries it includes"
exit $status
