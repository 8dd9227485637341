// The posting file of `quorvant-cli post`.
#include "fuzz_input.h"
#include "vouchers/line_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)qv::vouchers::ReadPostFile(qv::fuzz::ScratchFile(data, size, ".csv"));
  return 0;
}
