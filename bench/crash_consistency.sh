#!/usr/bin/env bash
# The crash harness's long run: post, load and recalc each killed 50 times (or
# KILLS) on both engines, printing the kills survived per command and engine.
# Usage: bench/crash_consistency.sh [KILLS]   (from the source folder, after a build)
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/with-postgres.sh bash tests/crash/crash_consistency.sh build/src/cli/quorvant-cli "${1:-50}"
