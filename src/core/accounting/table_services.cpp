#include "accounting/table_services.h"

#include <algorithm>

#include "base/text.h"
#include "catalogue/catalogue.h"

namespace qv::accounting {
namespace {

constexpr int kGreen = 0x008000;
constexpr int kRed = 0xFF0000;
constexpr int kBlue = 0x0000FF;

bool SameFields(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) { return text::EqualsNoCase(x, y); });
}

// Index definitions compared by name, whatever their order.
bool SameIndexes(const db::TableDef& defined, const db::TableDef& stored) {
  if (defined.indexes.size() != stored.indexes.size()) return false;
  return std::all_of(defined.indexes.begin(), defined.indexes.end(), [&](const db::IndexDef& d) {
    const db::IndexDef* s = stored.Index(d.name);
    return s && s->descending == d.descending && SameFields(d.fields, s->fields);
  });
}

bool IndexUsesField(const db::IndexDef& index, const std::string& needle, bool part_of_name) {
  return std::any_of(index.fields.begin(), index.fields.end(), [&](const std::string& f) {
    return part_of_name ? text::Lower(f).find(text::Lower(needle)) != std::string::npos : text::EqualsNoCase(f, needle);
  });
}

// Index layouts written by older versions of the program. They call for an
// index upgrade whatever the table's current definition says, since the
// upgrade routine knows how to replace them.
bool HasOutdatedIndexes(const std::string& table_name, const db::TableDef& stored) {
  const catalogue::TableSpec* entry = catalogue::ByTableName(table_name);
  if (!entry) return false;
  const std::string& c = entry->component;
  if (c == "tblBudgetM")
    return std::any_of(stored.indexes.begin(), stored.indexes.end(),
                       [](const db::IndexDef& i) { return IndexUsesField(i, "Notes", false); });
  if (c == "tblBudgetD") return !stored.Index("idxAllDims") || !stored.Index("idxDims");
  if (c == "tblAccGrp" || c == "tblDebCrdGrp") {
    const db::IndexDef* sorted = stored.Index("idxSorted");
    return sorted && IndexUsesField(*sorted, "Balance", true);
  }
  return false;
}

std::string OpenErrorText(const db::Table& table, const EngineError& e) {
  return "Error opening file " + table.name() + "\"" + "\n" + "Error code: " + std::to_string(e.code()) + "\n" +
         e.what();
}

}  // namespace

// --- opening and closing ---

void TableServices::FileInUse(const db::Table& table) {
  const std::string text = "The data file " + table.name() + " is in use by another application." + "\n" +
                           "Please close the other application and restart the accounting.";
  messages_.Error(text);
  throw ProgramEnd(text);
}

std::optional<db::TableDef> TableServices::ReadStored(db::Table& table) {
  try {
    return table.database().ReadStructure(table.name());
  } catch (const EngineError& e) {
    if (e.code() == engine_code::kFileInUse) FileInUse(table);
    // A missing table is the normal case of a new accounting: the caller
    // offers to create it, so only other failures are worth a message.
    if (e.code() != engine_code::kTableMissing) messages_.Error(OpenErrorText(table, e));
    return std::nullopt;
  }
}

int TableServices::UpgradeReasons(const db::Table& table, const db::TableDef& stored) const {
  using namespace upgrade_reason;
  const db::TableDef& defined = table.def();
  int reasons = 0;
  for (const auto& field : defined.fields) {
    const db::FieldDef* s = stored.Field(field.name);
    if (!s) reasons |= kFieldMissing;
    else if (s->type != field.type || s->size != field.size) reasons |= kFieldSize;
  }
  for (const auto& field : stored.fields)
    if (defined.FieldIndex(field.name) < 0) reasons |= kFieldExtra;
  if (reasons == 0 && (!SameIndexes(defined, stored) || HasOutdatedIndexes(table.name(), stored))) reasons = kIndexes;
  return reasons;
}

int TableServices::TryToOpen(db::Table& table) {
  if (table.active()) return 0;
  const auto stored = ReadStored(table);
  if (!stored) return 1;
  const int reasons = UpgradeReasons(table, *stored);
  if (reasons != 0 && upgrade_) upgrade_(table, reasons);
  // The upgrade routine may have opened the table itself (recreating it).
  if (table.active()) return 0;
  try {
    table.Open();
    return 0;
  } catch (const EngineError& e) {
    if (e.code() == engine_code::kFileInUse) FileInUse(table);
    if (e.code() == engine_code::kTableMissing) return 1;
    messages_.Error(OpenErrorText(table, e));
    return 2;
  }
}

int TableServices::OpenAllTables(const std::vector<db::Table*>& tables) {
  int closed = 0;
  for (db::Table* table : tables) {
    if (TryToOpen(*table) != 0 && TryToOpen(*table) != 0) ++closed;
  }
  return closed;
}

void TableServices::CloseAllTables(const std::vector<db::Table*>& tables) {
  for (db::Table* table : tables) SafeClose(*table);
}

void TableServices::SafeClose(db::Table& table) {
  try {
    if (table.active()) table.Close();
  } catch (const std::exception&) {
    messages_.Error("Safeclose problem");
  }
}

void TableServices::SafeErase(db::Table& table) {
  // Erasing serves restores and re-creation, where a table that is already
  // closed or gone is no obstacle.
  try {
    if (table.active()) table.Close();
  } catch (const std::exception&) {
  }
  try {
    table.database().DropTable(table.name());
  } catch (const std::exception&) {
  }
}

void TableServices::EraseTables(const std::vector<db::Table*>& tables) {
  for (db::Table* table : tables) SafeErase(*table);
}

void TableServices::RemoveAllFilters(const std::vector<db::Table*>& tables) {
  for (db::Table* table : tables) {
    if (!table->active()) continue;
    table->CancelRange();
    table->SetFiltered(false);
  }
}

// --- keys and next free numbers ---

std::unique_ptr<db::Table> TableServices::SecondCursor(const db::Table& table, const std::string& index) {
  auto cursor = std::make_unique<db::Table>(table.database(), table.name(), table.def());
  // Naming the index first opens the cursor in that order: one read, not two.
  cursor->SetIndex(index);
  cursor->Open();
  return cursor;
}

bool TableServices::FFKeyExist(const db::Table& table, const std::string& index, const std::vector<db::Value>& key,
                               bool empty_apart) {
  return SecondCursor(table, index)->FindKey(key, empty_apart);
}

long long TableServices::FFLastNumber(const db::Table& table, const std::string& index, const std::string& field) {
  auto cursor = SecondCursor(table, index);
  if (cursor->IsEmpty()) return 0;
  cursor->Last();
  return cursor->AsInt(field);
}

long long TableServices::FFLastVacantNo(const db::Table& table, const std::string& index, long long start,
                                        const std::string& field) {
  auto cursor = SecondCursor(table, index);
  if (cursor->IsEmpty()) return start;
  const long long count = cursor->RecordCount();
  cursor->Last();
  const long long last = cursor->AsInt(field);
  if (start < 0 || start >= last + 1) return last + 1;
  if (start == 0 && last + 1 == count) return last + 1;

  // Walk back from the last record while the numbers stay above start. The
  // first record counts as following start - 1, so a table starting above
  // start has a gap below its first number. Equal neighbours are duplicates,
  // not gaps.
  //
  // A table found contiguous from start before, which has since grown by as
  // many records as its last number grew, has been numbered on from its old
  // end (as the callers append): only the records above the old last number
  // are read, instead of every record for every new number. Should another
  // workstation have deleted and added records in between, the walk can miss
  // an older gap, but what it returns is still free.
  const std::string memo = table.name() + '\n' + index + '\n' + std::to_string(start) + '\n' + field;
  long long stop = start;
  if (const auto known = contiguous_.find(memo); known != contiguous_.end()) {
    const auto [known_count, known_last] = known->second;
    if (last >= known_last && known_last > start && count - known_count == last - known_last) stop = known_last;
  }
  long long number = last;
  for (long long position = count - 1; number > stop; --position) {
    long long previous = start - 1;
    if (position > 0) {
      cursor->Prior();
      previous = cursor->AsInt(field);
    }
    if (previous != number && previous + 1 != number) {
      contiguous_.erase(memo);
      return std::max(number - 1, 0LL);
    }
    if (position == 0) break;
    number = previous;
  }
  contiguous_[memo] = {count, last};
  return last + 1;
}

Result<long long> TableServices::NextVacantNoStr(const db::Table& table, const std::string& text,
                                                 const std::string& index) {
  const std::string trimmed = text::Trim(text);
  const auto number = trimmed.empty() ? std::optional<long long>(0) : text::ParseInt(trimmed);
  if (!number) return Error{"Please enter a valid number!"};
  return FFLastVacantNo(table, index, *number + 1, "No");
}

// --- cursors, modes and stamps ---

std::unique_ptr<db::Table> TableServices::MakeOpenTableCopy(const db::Table& source, db::RecordFilter filter) {
  auto copy = std::make_unique<db::Table>(source.database(), source.name(), source.def());
  copy->Open();
  if (!source.index_name().empty()) copy->SetIndex(source.index_name());
  if (filter && source.filtered()) {
    copy->SetFilter(std::move(filter));
    copy->SetFiltered(true);
  }
  // A record being inserted has no place in the table yet; an empty source has no record at all.
  const bool on_record = source.state() != db::TableState::Insert && !(source.Bof() && source.Eof());
  if (on_record) copy->GotoBookmark(source.GetBookmark());
  return copy;
}

ModeDisplay TableServices::ShowMode(TableMode mode, bool modified) {
  switch (mode) {
    case accounting::TableMode::tmEdit:
      return {std::string("[Edit ") + "]" + (modified ? " Modified" : " NOT modified"), kRed};
    case accounting::TableMode::tmInsert: return {std::string("[Insert ") + "]", kBlue};
    case accounting::TableMode::tmBrowse: break;
  }
  return {std::string("[browse") + "]", kGreen};
}

namespace {

// Sets the time and user fields of an insert or an edit on `target` (a cursor
// or a record), each only where `has` finds the field.
template <typename Target, typename Has>
void Stamp(Target& target, const Has& has, int user_no, bool inserting, const db::DateTime& now) {
  const char* time_field = inserting ? "DateAdded" : "LastModified";
  const char* user_field = inserting ? "AddedUser" : "ModifiedUser";
  if (has(time_field)) target.Set(time_field, now);
  if (has(user_field)) target.Set(user_field, static_cast<std::int64_t>(user_no));
}

}  // namespace

void TableServices::StampRecord(db::Table& table, int user_no, bool inserting) {
  const db::DateTime now = db::Now();
  Stamp(
      table, [&](const char* field) { return table.HasField(field); }, user_no, inserting, now);
  if (change_flag) last_modified = now;
}

void TableServices::StampRecord(db::Record& record, int user_no, bool inserting) {
  const db::DateTime now = db::Now();
  Stamp(
      record, [&](const char* field) { return record.def().FieldIndex(field) >= 0; }, user_no, inserting, now);
  if (change_flag) last_modified = now;
}

}  // namespace qv::accounting
