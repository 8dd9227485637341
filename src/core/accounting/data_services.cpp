/*
 * Key and lookup helpers of the data module. Each table component maps to a level (account,
 * debtor/creditor, department, dimensions), and whether the profile marks that level as
 * alphanumeric decides if a key text is stored as a decimal number or as a packed code. Lookups by
 * number go through a fresh cursor, so the module's own cursors are not moved. The flags, lock
 * state and budget keys are read from and written to the first record of tblSave. Reset restores
 * the report filters and takes the display currency from tblSave.
 */
#include "accounting/data_services.h"

#include <map>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/period_lock.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "money/period_array.h"

namespace qv::accounting {

namespace {

// tblUDim shares level 5 with tblDim3. std::less<> lets a string_view look up entries without
// building a string.
const std::map<std::string, int, std::less<>>& TableLevels() {
  static const std::map<std::string, int, std::less<>> levels{
      {"tblAccount", 0}, {"tblCorporate", 0}, {"tblDebCrd", 1}, {"tblDept", 2},
      {"tblDim1", 3},    {"tblDim2", 4},      {"tblDim3", 5},   {"tblUDim", 5}};
  return levels;
}

// KeyFieldName and KeyTextOf treat only these four as possibly coded; tblUDim is left out although
// it has level 5.
bool IsDimensionTable(std::string_view component) {
  return component == "tblDept" || component == "tblDim1" || component == "tblDim2" || component == "tblDim3";
}

// Decimal key text, "*12" read as -12 and a lone "*" as 0.
std::optional<std::int64_t> ParseDecimalKey(std::string_view text) {
  if (!text.empty() && text.front() == '*') {
    const auto rest = text::Trim(text.substr(1));
    if (rest.empty()) return 0;
    const auto n = text::ParseInt(rest);
    // "*-3" is rejected rather than read as 3.
    if (!n || *n < 0) return std::nullopt;
    return -*n;
  }
  const auto n = text::ParseInt(text);
  if (!n) return std::nullopt;
  return *n;
}

}  // namespace

DataServices::DataServices(Accounting& acc) : acc_(acc) {}

void DataServices::Reset() {
  balance_filter_state = -1;
  used_only = false;
  for (auto& list : dim_filter_lists) list.clear();
  dim_filter_active = false;
  from_period = 1;
  to_period = kClosingPeriod;
  // The reset filters cover periods 1 to 13 and the whole int32 range of account numbers.
  lowest_account = INT32_MIN;
  highest_account = INT32_MAX;
  export_number_display = false;
  scale = 1.0;
  int current = 0;
  auto& save = acc_.table("tblSave");
  if (save.active()) {
    save.First();
    if (!save.IsEmpty()) current = static_cast<int>(save.AsInt("CurrentCurrency"));
  }
  // A stored index that is outside the profile's currencies falls back to 0: with two currencies,
  // a stored 5 gives currency 0. A closed or empty tblSave also gives 0.
  if (current < 0 || current >= static_cast<int>(acc_.profile().currencies.size())) current = 0;
  ApplyDisplayCurrency(current);
}

db::Table* DataServices::TableOf(std::string_view component) {
  try {
    return &acc_.table(std::string(component));
  } catch (const std::out_of_range&) {
    return nullptr;
  }
}

// The new cursor uses the module table's current physical name and definition but moves
// independently. An unknown component throws EngineError.
std::unique_ptr<db::Table> DataServices::Cursor(std::string_view component, const std::string& index) {
  db::Table* table = TableOf(component);
  if (!table) throw EngineError(engine_code::kGeneral, "unknown table " + std::string(component));
  auto cursor = std::make_unique<db::Table>(acc_.database(), table->name(), table->def());
  // Naming the index first opens the cursor in that order: one read, not two.
  cursor->SetIndex(index);
  cursor->Open();
  return cursor;
}

std::optional<db::Record> DataServices::FindByNo(std::string_view component, std::int64_t number) {
  auto cursor = Cursor(component, "idxNo");
  if (!cursor->FindKey({number})) return std::nullopt;
  // The copy refers to the module table's definition, which outlives the cursor.
  db::Record found(&TableOf(component)->def());
  found.values() = cursor->record().values();
  return found;
}

// --- levels and keys ---

int DataServices::LevelOf(std::string_view component) const {
  // Components not in the map give -1.
  const auto& levels = TableLevels();
  const auto it = levels.find(component);
  return it == levels.end() ? -1 : it->second;
}

int DataServices::GetTableNo(std::string_view component) {
  const int level = LevelOf(component);
  if (level >= 0) return level;
  // An unknown component is warned about and then handled as level 0, the account level.
  acc_.messages().Warning("GetTableNo: Unknown table");
  return 0;
}

bool DataServices::IsAlphaLevelNo(int level) const {
  // A level below kFirstCodeLevel, or at or above the dimension level count, is never
  // alphanumeric, whatever the profile says.
  return level >= kFirstCodeLevel && level < acc_.dim_level_count() && acc_.profile().IsAlphanumeric(level);
}

bool DataServices::IsAlphaLevel(std::string_view component) {
  if (component == "tblExpGrp") return true;
  if (component == "mtblAccReport") return false;
  // Any other component is judged by its level, so an unknown component warns and is treated as
  // level 0.
  return IsAlphaLevelNo(GetTableNo(component));
}

std::string DataServices::KeyFieldName(std::string_view component) {
  return IsDimensionTable(component) && IsAlphaLevelNo(LevelOf(component)) ? "Code" : "No";
}

std::string DataServices::KeyTextOf(std::string_view component, const db::Record& record) {
  if (component == "tblExpGrp") return text::Trim(record.AsString("Code"));
  if (component == "tblAccount" || component == "mtblAccReport") return AccountNoText(record);
  if (IsDimensionTable(component) && IsAlphaLevelNo(LevelOf(component))) return text::Trim(record.AsString("Code"));
  return AccountNumberText(record.AsInt("No"));
}

std::string DataServices::KeyText(std::string_view component) {
  db::Table* table = TableOf(component);
  if (!table || !table->active() || table->IsEmpty()) return "";
  return KeyTextOf(component, table->record());
}

std::string DataServices::NumberToKeyText(int level, std::int64_t number) const {
  // At an alphanumeric level 0x4142 gives "AB"; at a numeric level -5 gives "*5".
  if (IsAlphaLevelNo(level)) return UnpackCode(static_cast<std::int32_t>(number));
  return AccountNumberText(number);
}

std::int64_t DataServices::KeyTextToNumber(int level, std::string_view key_text) const {
  const auto trimmed = text::Trim(key_text);
  // Empty or unparsable text gives -1.
  if (trimmed.empty()) return -1;
  if (IsAlphaLevelNo(level)) return PackCode(trimmed);
  return ParseDecimalKey(trimmed).value_or(-1);
}

bool DataServices::KeyTextToField(int level, std::string_view key_text, db::Table& table,
                                  std::string_view field) const {
  const auto trimmed = text::Trim(key_text);
  // Empty text clears the field and counts as success. False is returned only for numeric text
  // that does not parse, and the field is then left unchanged.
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

// Returns the number together with a normalised text: " *07 " at a numeric level gives {-7, "*7"},
// and "ab" at a coded level gives the packed code with "AB". Unparsable text keeps -1 with the
// text as typed.
DataServices::EntryKey DataServices::EntryKeyOf(int level, std::string_view key_text) const {
  const auto trimmed = text::Trim(key_text);
  if (trimmed.empty()) return {-1, ""};
  if (IsAlphaLevelNo(level)) return {PackCode(trimmed), text::Upper(trimmed)};
  const auto number = ParseDecimalKey(trimmed);
  if (!number) return {-1, trimmed};
  return {*number, AccountNumberText(*number)};
}

std::string DataServices::LevelCaption(int language, int level, bool blank) const {
  // Levels inside the dimension level count use the profile's caption. Beyond it, the fixed
  // English names are used unless `blank` asks for "".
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

bool DataServices::ShowLevelControls(int level_index) const {
  // Index 0 stands for level 2 (departments). With a dimension level count of 4, only indices 0
  // and 1 are shown.
  return level_index >= 0 && level_index + 2 < acc_.dim_level_count();
}

// --- lookups ---

std::string DataServices::NameFieldName(std::string_view component) {
  // The definition comes from the catalogue or else from the memory tables. Tables without
  // NativeName use "Name", except mtblAccReport, which always follows the language.
  const db::TableDef* def = nullptr;
  if (const auto* entry = catalogue::ByComponent(std::string(component))) def = &entry->def;
  else def = catalogue::MemoryTableDef(std::string(component));
  const bool has_native = def && def->FieldIndex("NativeName") >= 0;
  if (!has_native && component != "mtblAccReport") return "Name";
  // A non-zero accounting language selects the foreign name.
  return acc_.state.acc_lang != 0 ? "ForeignName" : "NativeName";
}

std::string DataServices::NameOf(std::string_view component, const db::Record& record) {
  const auto field = NameFieldName(component);
  return record.HasField(field) ? record.AsString(field) : "";
}

std::string DataServices::LUDimName(std::string_view component, std::int64_t number, bool is_null, bool with_key) {
  // A null key gives "[none]" when the key is wanted and "" otherwise.
  if (is_null) return with_key ? "[none]" : "";
  std::string_view looked_up = component;
  // A negative account number is a debtor/creditor and is looked up in tblDebCrd.
  if (component == "tblAccount" && number < 0) looked_up = "tblDebCrd";
  std::string result;
  try {
    const auto record = FindByNo(looked_up, number);
    if (!record) return "[NOT FOUND]";
    if (with_key) result = NumberToKeyText(LevelOf(looked_up), number) + " ";
    result += NameOf(looked_up, *record);
  } catch (const std::exception&) {
    // After the error is reported, the text built so far is returned, which is empty if the lookup
    // itself threw.
    acc_.messages().Error("Exception in LUDimName");
  }
  return result;
}

std::string DataServices::KeyAndName(std::string_view component, std::int64_t number) {
  // Unlike LUDimName, nothing here catches exceptions, so an unknown component propagates
  // EngineError from Cursor.
  const auto record = FindByNo(component, number);
  if (!record) return "";
  return KeyTextOf(component, *record) + " " + NameOf(component, *record);
}

}  // namespace qv::accounting

namespace qv::accounting {

// --- recalculation flag, locks and budgets ---

bool DataServices::NeedsRecalc() {
  auto& save = acc_.table("tblSave");
  // A closed tblSave counts as needing a recalculation; an empty one counts as not needing one.
  if (!save.active()) return true;
  save.First();
  return !save.IsEmpty() && save.AsBool("NeedRecalc");
}

void DataServices::MarkNeedRecalc() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return;
  // LastModified keeps the in-memory state's value when there is one; only when there is none is
  // it stamped with the current time.
  const auto& kept = acc_.state.last_modified;
  save.First();
  // An empty tblSave gets its single record appended.
  if (save.IsEmpty()) save.Append();
  else save.Edit();
  save.Set("NeedRecalc", true);
  save.Set("LastModified", kept ? *kept : db::Now());
  save.Post();
  // The flag is now stored in tblSave, so the after-open flag is cleared.
  acc_.recalc_needed_after_open = false;
}

void DataServices::ClearNeedRecalc() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return;
  save.First();
  if (save.IsEmpty()) save.Append();
  else save.Edit();
  save.Set("NeedRecalc", false);
  save.Set("LastUpdated", db::Now());
  save.Post();
}

bool DataServices::HasLockedPeriods() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return false;
  // A closed tblSave reports no locked periods.
  return OpeningBalancesFrozen(LockedUntilInForce(acc_));
}

bool DataServices::GroupChangeAllowed(const db::Record& record, std::string_view group_component) {
  if (!HasLockedPeriods()) return true;
  const double open_balance = record.HasField("OpenBalance") ? record.AsFloat("OpenBalance") : 0.0;
  const bool in_use = (record.AsInt("Options") & 128) != 0;
  // The group may change freely when no periods are locked, or when the record has a zero opening
  // balance and Options bit 128 clear. Otherwise the change is allowed only when its current
  // GroupNo finds no record in the group table.
  if (open_balance == 0.0 && !in_use) return true;
  return !FindByNo(group_component, record.AsInt("GroupNo")).has_value();
}

bool DataServices::BudgetExists() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return false;
  save.First();
  if (save.IsEmpty()) return false;
  std::vector<db::Value> key;
  // The key is the four budget dimension numbers of tblSave, looked up in tblBudgetM by
  // idxAllDims.
  for (const char* field : {"BudDept", "BudDim1", "BudDim2", "BudDim3"}) key.emplace_back(save.AsInt(field));
  return acc_.services().FFKeyExist(acc_.table("tblBudgetM"), "idxAllDims", key);
}

double DataServices::BudgetTotalForReport(bool foreign, const db::Record& account_record,
                                          const db::Record* acc_report_record) const {
  // While a dimension filter is active and a report record is given, the total comes from the
  // report record instead of the account.
  const db::Record& source = dim_filter_active && acc_report_record ? *acc_report_record : account_record;
  return money::BudgetTotal(source, foreign);
}

}  // namespace qv::accounting
