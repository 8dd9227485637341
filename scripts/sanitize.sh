#!/usr/bin/env bash
# Builds the core, the CLI, the report engine and their tests with
# AddressSanitizer and UndefinedBehaviorSanitizer (the clang tree of
# scripts/check-tree.sh, shared with the fuzz targets) and runs those tests,
# the storage tests on SQLite and on a throwaway PostgreSQL server. Any
# finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"; chmod 700 "$XDG_RUNTIME_DIR"
source scripts/check-tree.sh
cmake --build build-check
# The many-writer tests (several processes posting and editing at once for a
# minute or two each) run in the normal job; here they would only be slower.
QV_REQUIRE_PG=1 bash scripts/with-postgres.sh ctest --test-dir build-check --output-on-failure -j "$(nproc)" \
  --timeout 900 -E 'Concurrency\.'
