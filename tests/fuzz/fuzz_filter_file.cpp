// The report generator's filter files (.flt).
#include "fuzz_input.h"
#include "reports/report_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lists = qv::reports::ParseFilterFile(qv::fuzz::AsText(data, size));
  if (lists) {
    // What is accepted must write out and read back.
    if (!qv::reports::ParseFilterFile(qv::reports::FilterFileText(*lists))) __builtin_trap();
  }
  return 0;
}
