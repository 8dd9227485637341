// The text files of the master-data import: the encoding guess, the lines
// and their columns. Whatever the bytes, the text that comes out is UTF-8.
#include "fuzz_input.h"
#include "setup/import_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = qv::setup::ReadImportText(qv::fuzz::ScratchFile(data, size, ".csv"));
  if (!read) return 0;
  for (const auto& line : read->lines) {
    if (!qv::setup::IsValidUtf8(line)) __builtin_trap();
    for (char separator : {';', '\t'})
      for (const auto& column : qv::setup::ImportColumns(line, separator))
        if (column.find(separator) != std::string::npos) __builtin_trap();
  }
  return 0;
}
