# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: configures the one
# clang tree (build-check) in which the core, the command-line program, the
# report engine, their tests and the fuzz targets are built with
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage, so
# that the two jobs share a single build of the libraries.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build-check -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_WERROR=OFF -DQV_BUILD_BENCH=OFF -DQV_BUILD_DESKTOP=OFF >/dev/null
# Every sanitizer ends a program with status 86, which no command of ours
# uses, so a test that expects a refusal cannot pass on a finding.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:exitcode=86"
export UBSAN_OPTIONS="print_stacktrace=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0:exitcode=86"
