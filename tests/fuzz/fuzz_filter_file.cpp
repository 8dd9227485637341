// The report generator's filter files (.flt) and the check of their entries.
#include <string>

#include "fuzz_input.h"
#include "reports/report_files.h"

namespace {

// An entry the check passes has a key of its level's shape.
void CheckEntry(const std::string& entry, bool code_level, std::size_t width) {
  if (!qv::reports::FilterEntryProblem(entry, code_level, width).empty()) return;
  if (entry == "[all]" || entry == "[only empty]") return;
  for (char c : entry)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
  const std::string key = entry.substr(0, entry.find(' '));
  if (key.empty()) __builtin_trap();
  if (!code_level && (key.size() > width || key.find_first_not_of("0123456789") != std::string::npos))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::reports::FilterLines lines;
  auto lists = qv::reports::ParseFilterFile(qv::fuzz::AsText(data, size), &lines);
  if (lists) {
    // What is accepted must write out and read back.
    if (!qv::reports::ParseFilterFile(qv::reports::FilterFileText(*lists))) __builtin_trap();
    for (std::size_t k = 0; k < lists->size(); ++k) {
      if (lines[k].size() != (*lists)[k].size()) __builtin_trap();
      for (const auto& entry : (*lists)[k]) {
        CheckEntry(entry, false, 3);
        CheckEntry(entry, false, 9);
        CheckEntry(entry, true, 4);
      }
    }
  }
  return 0;
}
