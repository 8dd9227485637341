#!/usr/bin/env bash
# Sets up the machine, builds the desktop program and starts it on the
# embedded database. The program stores the demo organisation at its first
# start; on a first start this script also preselects it (organisation 1,
# its first office and the current year, else the last) in the settings file.
# Arguments go to the program: "CLIENT" makes it a client of the PostgreSQL
# server named by UseServerName in the settings file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQV_BUILD_DESKTOP=ON >/dev/null
cmake --build build --target quorvant-accounts

settings="${XDG_CONFIG_HOME:-$HOME/.config}/Quorvant/Accounts.conf"
if ! grep -qs '^Accounts=' "$settings"; then
  year_index=$(awk -v now="$(date +%Y)" '
    /^\[/ { in_years = ($0 == "[years]"); next }
    in_years && $1 ~ /^[0-9]+$/ { if ($1 == now) found = n; n++ }
    END { print (found != "" ? found : n - 1) }' data/demo-organisation.qvp)
  mkdir -p "$(dirname "$settings")"
  printf '[General]\nAccounts=0\nLastOffice=0\nLastYear=%s\n\n' "$year_index" >> "$settings"
  chmod 600 "$settings"
fi
exec build/src/desktop/quorvant-accounts "$@"
