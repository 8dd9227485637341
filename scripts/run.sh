#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it on the embedded
# database with the demo organisation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build --target quorvant-cli
exec build/src/cli/quorvant-cli demo "$@"
