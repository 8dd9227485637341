#pragma once
// Reading the delimited text files of the master-data import: the encoding
// (UTF-8, or Windows-1252 for files that are not valid UTF-8), the lines and
// their columns.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv::setup {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// Every byte as its Windows-1252 character in UTF-8. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081 ... as
// Windows itself maps them, so no byte is lost.
std::string Windows1252ToUtf8(std::string_view bytes);

struct ImportText {
  std::vector<std::string> lines;  // the heading line first; no line ends
  bool read_as_windows1252 = false;
};
// Reads the whole file; a leading UTF-8 byte-order mark is dropped, lines end
// at "\n", "\r\n" or "\r", and a last empty line is not counted. The error
// names the file when it cannot be read.
Result<ImportText> ReadImportText(const std::string& path);

// ';' when the file name ends in ".CSV" in any letter case, else a tab.
char ImportSeparator(std::string_view path);
// The line's columns split at every separator (no quoting), each trimmed.
std::vector<std::string> ImportColumns(std::string_view line, char separator);

}  // namespace qv::setup
