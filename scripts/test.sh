#!/usr/bin/env bash
# Sets up the machine, builds the programs and their tests (not the
# benchmarks: bench/README.md builds those) and runs every test, the storage
# tests on both SQLite and a throwaway PostgreSQL server. A missing server
# fails the run rather than leaving the PostgreSQL half out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The precompiled headers of the tests and windows are cached only with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"; chmod 700 "$XDG_RUNTIME_DIR"
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQV_BUILD_DESKTOP=ON -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build
QV_REQUIRE_PG=1 bash scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
