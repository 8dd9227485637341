#pragma once
// The start of every report benchmark: the offscreen platform for painting,
// a generated year in the demo accounting and its recalculation, each step
// printed with its time.
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "generate_year.h"
#include "recalc/recalculation.h"

namespace qv::bench {

inline void UseOffscreenPlatform() {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Generates `lines` lines and recalculates; false (said on stderr) when the
// recalculation failed.
inline bool GenerateAndRecalculate(accounting::Accounting& acc, long long lines) {
  acc.state.updated_currency = 1;
  auto start = Clock::now();
  GenerateYear(acc, {.lines = lines});
  std::printf("%-34s %8.3f s\n", "generate", Seconds(start));
  CollectedErrors errors;
  start = Clock::now();
  auto outcome = recalc::RecalculateBalances(acc, errors);
  if (!outcome || !outcome->success) {
    std::fprintf(stderr, "the recalculation failed\n");
    return false;
  }
  std::printf("%-34s %8.3f s\n", "recalculation", Seconds(start));
  return true;
}

}  // namespace qv::bench
