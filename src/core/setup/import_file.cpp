/*
 * Turns a delimited import file into lines of UTF-8 text. ReadImportText reads the bytes and drops
 * a byte-order mark. It keeps the content when IsValidUtf8 accepts it, otherwise converts every
 * byte with Windows1252ToUtf8, and then splits at line ends. ImportSeparator picks the column
 * separator from the file's extension, and ImportColumns splits each line into trimmed columns.
 */
#include "setup/import_file.h"

#include <array>
#include <fstream>
#include <sstream>

#include "base/input_file.h"
#include "base/text.h"

namespace qv::setup {
namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the undefined ones
// keep their C1 value.
constexpr std::array<char32_t, 32> kHighControls{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes a code point up to 0xFFFF as one to three UTF-8 bytes, which covers everything the
// Windows-1252 conversion produces.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    char32_t cp = 0, low = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      n = 2, cp = b & 0x1F, low = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3, cp = b & 0x0F, low = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4, cp = b & 0x07, low = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Code points above U+10FFFF or in the surrogate range D800..DFFF are refused even when the
    // bytes are well formed.
    if (cp < low || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes 0x80..0x9F go through the table; every other byte keeps its value as code point, so
    // 0xE9 becomes U+00E9, two UTF-8 bytes.
    AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char32_t{b});
  }
  return out;
}

Result<ImportText> ReadImportText(const std::string& path) {
  // A non-empty problem from InputFileProblem refuses the file before it is opened.
  if (const auto problem = InputFileProblem(path); !problem.empty()) return Error{"Cannot read the file: " + problem};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"Cannot read the file " + path};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return Error{"Cannot read the file " + path};
  std::string content = buffer.str();

  ImportText result;
  // The mark is removed before the encoding check, so when the rest turns out to be Windows-1252
  // the mark is not converted into three characters of the heading.
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
  if (!IsValidUtf8(content)) {
    content = Windows1252ToUtf8(content);
    result.read_as_windows1252 = true;
  }
  std::string line;
  for (size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    // "\r\n" counts as one line end and a lone "\r" as one too: "a\r\nb\rc" gives "a", "b", "c".
    // An empty line between two ends is kept, so "a\n\n" gives "a" and "".
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
      result.lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // Text after the last line end is a line of its own; when the text ends with a line end, no
  // empty line is added.
  if (!line.empty()) result.lines.push_back(std::move(line));
  return result;
}

char ImportSeparator(std::string_view path) {
  return path.size() >= 4 && text::EqualsNoCase(path.substr(path.size() - 4), ".csv") ? ';' : '\t';
}

std::vector<std::string> ImportColumns(std::string_view line, char separator) {
  auto columns = text::Split(line, separator);
  for (auto& c : columns) c = text::Trim(c);
  return columns;
}

}  // namespace qv::setup
