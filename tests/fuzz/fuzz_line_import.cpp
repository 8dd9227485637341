// The voucher editor's line import file.
#include "fuzz_input.h"
#include "vouchers/line_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)qv::vouchers::ReadLineImportFile(qv::fuzz::ScratchFile(data, size, ".txt"));
  return 0;
}
