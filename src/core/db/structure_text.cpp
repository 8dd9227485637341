// The text form of a stored structure kept in the engine's catalogue: one line
// per item, items separated by "|":
//   qvdef|1
//   block|4096
//   field|No|u32|0|1          name, type, size, required
//   index|idxName|asc|Name,No  name, direction, key fields
#include <charconv>

#include "base/error.h"
#include "base/text.h"
#include "db/database.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

// ParseTableDef compares the first line with this text exactly, so any other first line, including
// an empty text, is refused as an unknown format.
constexpr const char* kHeader = "qvdef|1";

[[noreturn]] void Malformed(const std::string& detail) {
  throw EngineError(engine_code::kGeneral, "Malformed table structure: " + detail);
}

// Names are written between "|" separators and index keys are joined with ",", so a name holding
// either sign or a line break would split into the wrong parts when read back; such names, and
// empty ones, are refused when serializing.
void CheckName(const std::string& name) {
  if (name.empty() || name.find_first_of("|,\n\r") != std::string::npos)
    throw EngineError(engine_code::kGeneral, fmt::format("Invalid field or index name '{}'", name));
}

// Only a whole non-negative decimal number is accepted: "4096" gives 4096, while "", "12x", "-1"
// or a value beyond the range of int throw with the whole offending line as detail.
int ParseCount(const std::string& s, const std::string& line) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) Malformed(line);
  return v;
}

}  // namespace

// The block line is written first, then every field, then every index, so each index line follows
// the fields its keys name, as ParseTableDef requires.
std::string SerializeTableDef(const TableDef& def) {
  std::string out = std::string(kHeader) + "\n";
  out += fmt::format("block|{}\n", def.block_size);
  for (const auto& f : def.fields) {
    CheckName(f.name);
    out += fmt::format("field|{}|{}|{}|{}\n", f.name, FieldTypeName(f.type), f.size, f.required ? 1 : 0);
  }
  for (const auto& index : def.indexes) {
    CheckName(index.name);
    std::string keys;
    for (const auto& k : index.fields) {
      CheckName(k);
      keys += (keys.empty() ? "" : ",") + k;
    }
    out += fmt::format("index|{}|{}|{}\n", index.name, index.descending ? "desc" : "asc", keys);
  }
  return out;
}

TableDef ParseTableDef(const std::string& text) {
  auto lines = text::Split(text, '\n');
  if (lines.empty() || lines[0] != kHeader) Malformed("unknown format");
  TableDef def;
  // Empty lines are skipped, so a trailing line break is harmless; any other line must be one of
  // the three known kinds with its exact number of parts, or parsing stops with an error.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    auto parts = text::Split(line, '|');
    if (parts[0] == "block" && parts.size() == 2) {
      def.block_size = ParseCount(parts[1], line);
    } else if (parts[0] == "field" && parts.size() == 5) {
      FieldDef f;
      f.name = parts[1];
      if (f.name.empty() || !FieldTypeFromName(parts[2], &f.type)) Malformed(line);
      f.size = ParseCount(parts[3], line);
      // Only "0" or "1" is accepted for required, matching what SerializeTableDef writes.
      if (parts[4] != "0" && parts[4] != "1") Malformed(line);
      f.required = parts[4] == "1";
      def.fields.push_back(std::move(f));
    } else if (parts[0] == "index" && parts.size() == 4) {
      IndexDef index;
      index.name = parts[1];
      if (index.name.empty() || (parts[2] != "asc" && parts[2] != "desc") || parts[3].empty()) Malformed(line);
      index.descending = parts[2] == "desc";
      index.fields = text::Split(parts[3], ',');
      // Keys are looked up among the fields parsed so far, so an index line that comes before the
      // field lines it names is rejected.
      for (const auto& k : index.fields)
        if (def.FieldIndex(k) < 0) Malformed(line);
      def.indexes.push_back(std::move(index));
    } else {
      Malformed(line);
    }
  }
  return def;
}

}  // namespace qv::db
