/*
 * Maps accounting components to key levels and converts keys between text and stored numbers:
 * alphanumeric levels pack codes and other levels parse decimal numbers. It also opens separate
 * cursors on module tables, finds records by number and builds names and key-plus-name texts from
 * them. LevelOf and IsAlphaLevelNo decide the direction of each conversion. Name fields depend on
 * the accounting's language state, and export_numbers_ switches account keys to ExportCodeInt.
 */
#include "accounting/key_codes.h"

#include <map>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/period_lock.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "money/period_array.h"

namespace qv::accounting {

namespace {

const std::map<std::string, int, std::less<>>& TableLevels() {
  // Accounts and corporate tables share level 0 and debtors/creditors use 1. Department and
  // dimensions take 2 to 5, with tblUDim sharing level 5 with tblDim3.
  static const std::map<std::string, int, std::less<>> levels{{"tblAccount", 0}, {"tblCorporate", 0}, {"tblDebCrd", 1},
                                                              {"tblDept", 2},    {"tblDim1", 3},      {"tblDim2", 4},
                                                              {"tblDim3", 5},    {"tblUDim", 5}};
  return levels;
}

bool IsDimensionTable(std::string_view component) {
  // Only these four tables can have an alphanumeric Code key.
  return component == "tblDept" || component == "tblDim1" || component == "tblDim2" || component == "tblDim3";
}

// Decimal key text, "*12" read as -12 and a lone "*" as 0.
std::optional<std::int64_t> ParseDecimalKey(std::string_view text) {
  // A star followed by a negative number, as in "*-3", is rejected rather than read as 3.
  if (!text.empty() && text.front() == '*') {
    const auto rest = text::Trim(text.substr(1));
    if (rest.empty()) return 0;
    const auto n = text::ParseInt(rest);
    if (!n || *n < 0) return std::nullopt;
    return -*n;
  }
  const auto n = text::ParseInt(text);
  if (!n) return std::nullopt;
  return *n;
}

}  // namespace

KeyCodes::KeyCodes(Accounting& acc) : acc_(acc) {}

db::Table* KeyCodes::TableOf(std::string_view component) {
  try {
    // Unknown components make the module's table lookup throw, which is turned into nullptr here.
    return &acc_.table(std::string(component));
  } catch (const std::out_of_range&) {
    return nullptr;
  }
}

std::unique_ptr<db::Table> KeyCodes::Cursor(std::string_view component, const std::string& index) {
  db::Table* table = TableOf(component);
  if (!table) throw EngineError(engine_code::kGeneral, "unknown table " + std::string(component));
  // A separate cursor with the table's definition is used, so its position and range never move
  // the module table's current record. The caller owns it, and unknown components throw
  // EngineError.
  auto cursor = std::make_unique<db::Table>(acc_.database(), table->name(), table->def());
  // Naming the index first opens the cursor in that order: one read, not two.
  cursor->SetIndex(index);
  cursor->Open();
  return cursor;
}

std::optional<db::Record> KeyCodes::FindByNo(std::string_view component, std::int64_t number) {
  auto cursor = Cursor(component, "idxNo");
  // Returns an empty optional when no record has that number in idxNo.
  if (!cursor->FindKey({number})) return std::nullopt;
  // The copy refers to the module table's definition, which outlives the cursor.
  db::Record found(&TableOf(component)->def());
  found.values() = cursor->record().values();
  return found;
}

// --- levels and keys ---

int KeyCodes::LevelOf(std::string_view component) const {
  const auto& levels = TableLevels();
  const auto it = levels.find(component);
  return it == levels.end() ? -1 : it->second;
}

int KeyCodes::GetTableNo(std::string_view component) {
  const int level = LevelOf(component);
  if (level >= 0) return level;
  // Unlike LevelOf, an unknown component warns and falls back to level 0.
  acc_.messages().Warning("GetTableNo: Unknown table");
  return 0;
}

bool KeyCodes::IsAlphaLevelNo(int level) const {
  // A level is alphanumeric only from kFirstCodeLevel up to below dim_level_count, and only when
  // the profile marks it so.
  return level >= kFirstCodeLevel && level < acc_.dim_level_count() && acc_.profile().IsAlphanumeric(level);
}

bool KeyCodes::IsAlphaLevel(std::string_view component) {
  // tblExpGrp is always alphanumeric and mtblAccReport never; other components go through
  // GetTableNo, which warns on unknown ones.
  if (component == "tblExpGrp") return true;
  if (component == "mtblAccReport") return false;
  return IsAlphaLevelNo(GetTableNo(component));
}

std::string KeyCodes::KeyFieldName(std::string_view component) {
  return IsDimensionTable(component) && IsAlphaLevelNo(LevelOf(component)) ? "Code" : "No";
}

std::string KeyCodes::KeyTextOf(std::string_view component, const db::Record& record) {
  // The order of checks matters. Export groups and alphanumeric dimensions use Code, accounts and
  // account reports go through AccountNoText, and everything else uses No.
  if (component == "tblExpGrp") return text::Trim(record.AsString("Code"));
  if (component == "tblAccount" || component == "mtblAccReport") return AccountNoText(record);
  if (IsDimensionTable(component) && IsAlphaLevelNo(LevelOf(component))) return text::Trim(record.AsString("Code"));
  return AccountNumberText(record.AsInt("No"));
}

std::string KeyCodes::KeyText(std::string_view component) {
  db::Table* table = TableOf(component);
  // Returns "" for an unknown, closed or empty table, and otherwise uses its current record.
  if (!table || !table->active() || table->IsEmpty()) return "";
  return KeyTextOf(component, table->record());
}

std::string KeyCodes::NumberToKeyText(int level, std::int64_t number) const {
  if (IsAlphaLevelNo(level)) return UnpackCode(static_cast<std::int32_t>(number));
  return AccountNumberText(number);
}

std::int64_t KeyCodes::KeyTextToNumber(int level, std::string_view key_text) const {
  const auto trimmed = text::Trim(key_text);
  // Empty or unparseable decimal keys give -1, while " *12 " gives -12.
  if (trimmed.empty()) return -1;
  if (IsAlphaLevelNo(level)) return PackCode(trimmed);
  return ParseDecimalKey(trimmed).value_or(-1);
}

bool KeyCodes::KeyTextToField(int level, std::string_view key_text, db::Table& table, std::string_view field) const {
  const auto trimmed = text::Trim(key_text);
  // An empty key clears the field and counts as success. False is returned only when a decimal key
  // fails to parse, and then the field is left unchanged.
  if (trimmed.empty()) {
    table.Clear(field);
    return true;
  }
  if (IsAlphaLevelNo(level)) {
    table.Set(field, std::int64_t{PackCode(trimmed)});
    return true;
  }
  const auto number = ParseDecimalKey(trimmed);
  if (!number) return false;
  table.Set(field, *number);
  return true;
}

// Pairs the number with a normalised text: alphanumeric keys are upper-cased and decimal keys
// reformatted. An invalid decimal key keeps its trimmed text with number -1.
KeyCodes::EntryKey KeyCodes::EntryKeyOf(int level, std::string_view key_text) const {
  const auto trimmed = text::Trim(key_text);
  if (trimmed.empty()) return {-1, ""};
  if (IsAlphaLevelNo(level)) return {PackCode(trimmed), text::Upper(trimmed)};
  const auto number = ParseDecimalKey(trimmed);
  if (!number) return {-1, trimmed};
  return {*number, AccountNumberText(*number)};
}

std::string KeyCodes::LevelCaption(int language, int level, bool blank) const {
  // Configured levels take the profile's caption. Beyond them, levels 2 to 5 get fixed English
  // captions unless `blank` is set.
  if (level >= 0 && level < acc_.dim_level_count()) return acc_.profile().LevelCaption(level, language);
  if (blank) return "";
  switch (level) {
    case 2: return "Department";
    case 3: return "1st Dimension";
    case 4: return "2nd Dimension";
    case 5: return "3rd Dimension";
    default: return "";
  }
}

bool KeyCodes::ShowLevelControls(int level_index) const {
  // level_index 0 is level 2, so the controls show only while level_index + 2 is below the level
  // count.
  return level_index >= 0 && level_index + 2 < acc_.dim_level_count();
}

std::string KeyCodes::AccountNoText(const db::Record& record) const {
  // The export number is used only when export_numbers_ is set and the record has that field.
  if (export_numbers_ && record.HasField("ExportCodeInt")) return AccountNumberText(record.AsInt("ExportCodeInt"));
  return AccountNumberText(record.AsInt("No"));
}

// --- lookups ---

std::string KeyCodes::NameFieldName(std::string_view component) {
  // The definition comes from the catalogue, or else from the memory tables. Tables without
  // NativeName use "Name" except mtblAccReport, and otherwise acc_lang chooses ForeignName or
  // NativeName.
  const db::TableDef* def = nullptr;
  if (const auto* entry = catalogue::ByComponent(std::string(component))) def = &entry->def;
  else def = catalogue::MemoryTableDef(std::string(component));
  const bool has_native = def && def->FieldIndex("NativeName") >= 0;
  if (!has_native && component != "mtblAccReport") return "Name";
  return acc_.state.acc_lang != 0 ? "ForeignName" : "NativeName";
}

std::string KeyCodes::NameOf(std::string_view component, const db::Record& record) {
  const auto field = NameFieldName(component);
  // A record lacking the chosen field gives "".
  return record.HasField(field) ? record.AsString(field) : "";
}

std::string KeyCodes::LUDimName(std::string_view component, std::int64_t number, bool is_null, bool with_key) {
  // Null gives "[none]" with the key and "" without it.
  if (is_null) return with_key ? "[none]" : "";
  std::string_view looked_up = component;
  // Negative account numbers are looked up among debtors/creditors, at their level.
  if (component == "tblAccount" && number < 0) looked_up = "tblDebCrd";
  std::string result;
  try {
    const auto record = FindByNo(looked_up, number);
    if (!record) return "[NOT FOUND]";
    if (with_key) result = NumberToKeyText(LevelOf(looked_up), number) + " ";
    result += NameOf(looked_up, *record);
  } catch (const std::exception&) {
    // An exception is reported as an error and whatever text was built so far is returned.
    acc_.messages().Error("Exception in LUDimName");
  }
  return result;
}

std::string KeyCodes::KeyAndName(std::string_view component, std::int64_t number) {
  const auto record = FindByNo(component, number);
  // Returns "" when no record has that number.
  if (!record) return "";
  return KeyTextOf(component, *record) + " " + NameOf(component, *record);
}

}  // namespace qv::accounting
