#!/usr/bin/env bash
# Sets up the machine, builds the desktop program and starts it on the
# embedded database. The program stores the demo organisation at its first
# start and, being the only organisation, preselects it with its first office
# and the current year. The first start also writes the launcher "Quorvant
# LAN Accounts" into the applications menu (and onto the desktop when there is
# a desktop folder); the setup window's Networking page sets its mode.
# Arguments go to the program: "TCP-IP" makes it serve the network from a
# PostgreSQL server in its data folder; "CLIENT" makes it a client of the
# PostgreSQL server named by UseServerName in the settings file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQV_BUILD_DESKTOP=ON -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build --target quorvant-accounts
exec build/src/desktop/quorvant-accounts "$@"
