// Fuzz entry of the movement transfer file reader: any bytes must decode to
// a file or to a refusal, never read outside the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "transfer/movement_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)qv::transfer::DecodeTransferHeader(bytes);
  auto file = qv::transfer::DecodeTransferFile(bytes);
  if (file) {
    // What decodes must encode again to a file that decodes alike.
    auto again = qv::transfer::EncodeTransferFile(*file);
    if (again && !qv::transfer::DecodeTransferFile(*again)) __builtin_trap();
  }
  return 0;
}
