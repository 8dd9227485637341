#!/usr/bin/env bash
# Builds the core, the CLI and their tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs those tests (the storage tests on SQLite
# and on a throwaway PostgreSQL server). Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"; chmod 700 "$XDG_RUNTIME_DIR"
cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQV_SANITIZE=ON \
  -DQV_BUILD_DESKTOP=OFF -DQV_BUILD_BENCH=OFF -DQV_WERROR=OFF >/dev/null
cmake --build build-asan
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# The many-writer tests (several processes posting and editing at once for a
# minute or two each) run in the normal job; here they would only be slower.
bash scripts/with-postgres.sh ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 900 \
  -E 'Concurrency\.'
