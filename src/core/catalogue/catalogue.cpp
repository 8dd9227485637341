/*
 * Answers lookups against the catalogue built by Tables() and derives the name lists of an
 * accounting's tables. Every lookup scans the catalogue in order and returns a pointer into that
 * static vector, which lives as long as the program. The name lists append a table letter to the
 * caller's prefix and keep catalogue order.
 */
#include "catalogue/catalogue.h"

#include <cctype>

namespace qv::catalogue {
namespace {

// The range of catalogue positions a list covers ends at 18 + c, so that the
// dimension tables beyond the organisation's level count drop out.
std::vector<std::string> NamesInRange(const std::string& prefix, int first, int dim_level_count) {
  std::vector<std::string> names;
  // With c = 4 the last position is 22, so Departments (21) and Dimension 1 (22) are listed, and
  // Dimension 2 and 3 (23, 24) are not.
  const int last = 18 + dim_level_count;
  for (const auto& entry : Tables())
    if (entry.position >= first && entry.position <= last) names.push_back(prefix + entry.letter);
  return names;
}

}  // namespace

const TableSpec* ByComponent(const std::string& component) {
  for (const auto& entry : Tables())
    if (entry.component == component) return &entry;
  return nullptr;
}

const TableSpec* ByLetter(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const auto& entry : Tables())
    if (entry.letter == upper) return &entry;
  return nullptr;
}

const TableSpec* ByTableName(const std::string& table_name) {
  constexpr size_t kPrefixLength = 7;
  // Only the length and the last character are checked, so any seven characters before a known
  // letter match.
  return table_name.size() == kPrefixLength + 1 ? ByLetter(table_name.back()) : nullptr;
}

std::string TableDescription(char letter) {
  const TableSpec* entry = ByLetter(letter);
  return entry ? entry->description : std::string();
}

bool TakesPart(const TableSpec& entry, int dim_level_count) {
  // Tables with level -1 always take part. Departments (level 2) needs c ≥ 3, so c = 2 keeps none
  // of the four dimension tables and c = 6 keeps all of them.
  return entry.dimension_level < 0 || entry.dimension_level < dim_level_count;
}

std::vector<std::string> AccountingTableNames(const std::string& prefix, int dim_level_count) {
  std::vector<std::string> names;
  for (const auto& entry : Tables())
    if (TakesPart(entry, dim_level_count)) names.push_back(prefix + entry.letter);
  return names;
}

std::vector<std::string> BackupTableNames(const std::string& prefix, int dim_level_count) {
  return NamesInRange(prefix, 1, dim_level_count);
}

std::vector<std::string> TransferTableNames(const std::string& prefix, int dim_level_count) {
  return NamesInRange(prefix, 9, dim_level_count);
}

const std::string& CreationOrder() {
  static const std::string order = "123ABCDEFGHIJKLMOQRSTUVXZ";
  return order;
}

}  // namespace qv::catalogue
