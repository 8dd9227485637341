#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, the storage
# tests on both SQLite and a throwaway PostgreSQL server; then the core and
# command-line tests again, built with the address and undefined-behaviour
# sanitizers (scripts/sanitize.sh); then each fuzz target over its seed corpus
# for a fixed number of inputs from a fixed seed (scripts/fuzz.sh SECONDS
# fuzzes by time instead).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"; chmod 700 "$XDG_RUNTIME_DIR"
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQV_BUILD_DESKTOP=ON >/dev/null
cmake --build build
bash scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
bash scripts/sanitize.sh
QV_FUZZ_RUNS=20000 bash scripts/fuzz.sh
