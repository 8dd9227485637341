#pragma once
// What a test learns from a child program's end. In the sanitizer build the
// scripts make every sanitizer end the program with status 86 (ASAN_OPTIONS,
// UBSAN_OPTIONS and LSAN_OPTIONS exitcode=86), a status no command of ours
// uses; a sanitizer report in its output fails the test too, whatever the
// status, so a rights test expecting "refused" (status 1) cannot pass on a
// crash.
#include <string>

#include <gtest/gtest.h>

namespace qv::test {

inline constexpr int kSanitizerStatus = 86;

inline void ExpectNoSanitizerReport(int status, const std::string& output) {
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
    if (output.find(report) != std::string::npos) {
      ADD_FAILURE() << "the child program reported a fault (" << report << "):\n" << output;
      return;
    }
  EXPECT_NE(status, kSanitizerStatus) << "the child program ended on a sanitizer finding:\n" << output;
}

}  // namespace qv::test
