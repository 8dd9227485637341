#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; the tree of scripts/check-tree.sh, shared with
# the sanitizer tests) and runs each for SECONDS (default 30) from a
# copy of its seed corpus in tests/fuzz/corpus. A crash, hang or leak fails
# the run; the input that caused it is kept in build-check/findings.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 post_file
#
# With QV_FUZZ_RUNS=N each target runs N inputs from a fixed seed instead, so
# that a run over the seed corpus is the same run every time (the CI job).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
source scripts/check-tree.sh
cmake --build build-check --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do
    name="$(basename "$f" .cpp)"
    targets+=("${name#fuzz_}")
  done
fi

mkdir -p build-check/findings
export TMPDIR="$(mktemp -d)"
trap 'rm -rf "$TMPDIR"' EXIT
failed=0
for t in "${targets[@]}"; do
  corpus="build-check/corpus/$t"
  # A fixed run starts from the seeds alone, not from what earlier runs kept.
  [ -n "${QV_FUZZ_RUNS:-}" ] && corpus="$TMPDIR/corpus/$t"
  mkdir -p "$corpus"
  # A target without a seed folder starts from nothing; a seed that cannot be
  # copied fails the run.
  if [ -d "tests/fuzz/corpus/$t" ]; then
    for seed in tests/fuzz/corpus/"$t"/*; do
      [ -e "$seed" ] || continue
      [ -e "$corpus/$(basename "$seed")" ] && continue
      cp "$seed" "$corpus"/ || { echo "fuzz $t: cannot copy the seed $seed" >&2; exit 1; }
    done
  fi
  log="build-check/fuzz_$t.log"
  if [ -n "${QV_FUZZ_RUNS:-}" ]; then limit=(-runs="$QV_FUZZ_RUNS" -seed=1); else limit=(-max_total_time="$seconds"); fi
  if build-check/tests/fuzz/fuzz_"$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="build-check/findings/$t-" "$corpus" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz $t: ${runs} inputs, no finding"
  else
    echo "fuzz $t: FINDING (log $log, input in build-check/findings)"
    tail -40 "$log"
    failed=1
  fi
done
exit "$failed"
