#include "masterdata/edit_cycle.h"

#include <algorithm>

#include "accounting/accounting.h"
#include "base/text.h"
#include "exchange/record_json.h"
#include "users/users.h"

namespace qv::masterdata {

bool IsEmptyValue(const db::Value& value) {
  return std::visit(
      [](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return true;
        else if constexpr (std::is_same_v<T, bool>) return !v;
        else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) return v == 0;
        else if constexpr (std::is_same_v<T, std::string>) return text::Trim(v).empty();
        else if constexpr (std::is_same_v<T, db::Bytes>)
          return std::all_of(v.begin(), v.end(), [](auto b) { return b == 0; });
        else return false;
      },
      value);
}

bool SameFieldValue(const db::Value& a, const db::Value& b) {
  if (db::IsNull(a) || db::IsNull(b)) return IsEmptyValue(a) && IsEmptyValue(b);
  return a == b;
}

void SetField(db::Record& record, std::string_view field, db::Value value) {
  // Compare in the field's own representation, so 5 and 5.0 or a text cut to
  // the field's width are recognised as what is already there.
  const auto& def = *record.def().Field(std::string(field));
  const db::Value coerced = db::Coerce(value, def.type, def.size);
  if (SameFieldValue(record.Get(field), coerced)) return;
  record.Set(field, coerced);
}

namespace {

// True when every field of `stored` other than the period arrays equals the
// same field of `as_read`: the record was not changed since it was read.
bool SameStoredFields(const db::Record& stored, const db::Record& as_read) {
  const auto& fields = stored.def().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The recalculation alone writes the period arrays, and a store keeps them.
    if (accounting::IsPeriodArrayField(fields[i])) continue;
    if (stored.At(static_cast<int>(i)) != as_read.At(static_cast<int>(i))) return false;
  }
  return true;
}

}  // namespace

RecordEditCycle::RecordEditCycle(accounting::Accounting& acc, db::Table& table, std::string record_name)
    : acc_(acc), table_(table), record_name_(std::move(record_name)), memory_(&table.def()), original_(&table.def()) {}

void RecordEditCycle::Begin(bool opening) {
  if (opening) data_written_ = false;
  CaptionToolbar();
  EnablePriorNext();
  const bool on_record = table_.active() && !table_.IsEmpty() && table_.state() != db::TableState::Insert;
  bookmark_ = on_record ? std::optional<db::Bookmark>(table_.GetBookmark()) : std::nullopt;
  memory_ = db::Record(&table_.def());
  original_ = db::Record(&table_.def());
  if (mode_ != accounting::TableMode::tmInsert && on_record) {
    memory_.values() = table_.record().values();
    original_.values() = memory_.values();
  }
}

void RecordEditCycle::CaptionToolbar() {
  const bool view = mode_ == accounting::TableMode::tmBrowse;
  toolbar_.buttons[0] = {"Save", "<ctrl>S / F2 - Save current record and continue with a new", true};
  toolbar_.buttons[1] = {"Save+Close", "<ctrl>Enter - Save current record and close window", true};
  toolbar_.buttons[2] = view ? ToolButton{"Close", "<Esc> / <ctrl>W - Close current window", true}
                             : ToolButton{"Cancel", "<Esc> - Cancel current record (do not save changes)", true};
  toolbar_.buttons[3] = {"Prior", "<PgUp>", true};
  toolbar_.buttons[4] = {"Next", "<PgDn>", true};
}

void RecordEditCycle::EnablePriorNext() {
  bool has_prior = false;
  bool has_next = false;
  if (table_.active() && !table_.IsEmpty() && table_.state() != db::TableState::Insert) {
    // A second cursor finds the neighbours without disturbing the module's one.
    auto probe = acc_.services().MakeOpenTableCopy(table_);
    probe->Prior();
    has_prior = !probe->Bof();
    probe->GotoBookmark(table_.GetBookmark());
    probe->Next();
    has_next = !probe->Eof();
  }
  toolbar_.buttons[3].enabled = has_prior;
  toolbar_.buttons[4].enabled = has_next;
}

bool RecordEditCycle::HasChanges() const {
  const auto& fields = table_.def().fields;
  const bool adding = mode_ == accounting::TableMode::tmInsert || !bookmark_;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (accounting::IsPeriodArrayField(fields[i])) continue;
    const auto& now = memory_.At(static_cast<int>(i));
    if (adding ? !IsEmptyValue(now) : !SameFieldValue(now, original_.At(static_cast<int>(i)))) return true;
  }
  return false;
}

Result<void> RecordEditCycle::Store(const std::function<std::optional<std::string>()>& still_valid) {
  if (!acc_.login.LoggedIn() || acc_.login.rights_level < accounting::kManageAccounts)
    return Error{accounting::RightsWarningText()};
  const bool adding = mode_ == accounting::TableMode::tmInsert || !bookmark_;
  const bool changed = adding || HasChanges();
  auto& db = acc_.database();
  try {
    db::Transaction tx(db);
    // Every store into this table waits here, so a number found free by the
    // validation is still free when the record is written.
    db.LockForUpdate("masterdata:" + table_.name());
    if (still_valid) {
      if (auto problem = still_valid()) return Error{*problem};
    }
    if (adding) {
      table_.Append();
    } else {
      // Read again under the lock: a record stored by another workstation
      // since Begin would otherwise be overwritten with this copy's fields.
      if (!table_.BookmarkValid(*bookmark_)) return Error{std::string(accounting::kChangedByAnotherUser)};
      table_.GotoBookmark(*bookmark_);
      if (!SameStoredFields(table_.record(), original_)) return Error{std::string(accounting::kChangedByAnotherUser)};
      table_.Edit();
    }
    const auto& fields = table_.def().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!adding && accounting::IsPeriodArrayField(fields[i])) continue;
      table_.Set(fields[i].name, memory_.At(static_cast<int>(i)));
    }
    acc_.services().StampRecord(table_, acc_.login.user_no, adding);
    table_.Post();
    tx.Commit();
  } catch (const EngineError& e) {
    table_.Cancel();
    // A lost server ends the program; the program-wide handler must see it.
    if (e.code() == engine_code::kConnectionLost) throw;
    return Error{e.what()};
  }
  bookmark_ = table_.GetBookmark();
  memory_.values() = table_.record().values();
  original_.values() = memory_.values();
  if (changed) {
    data_written_ = true;
    acc_.services().last_modified = db::Now();
  }
  return Ok();
}

void RecordEditCycle::MoveToLast() {
  if (table_.active()) table_.Last();
}

void RecordEditCycle::MoveBy(int step) {
  if (!table_.active() || table_.IsEmpty()) return;
  if (bookmark_ && table_.BookmarkValid(*bookmark_)) table_.GotoBookmark(*bookmark_);
  if (step < 0) table_.Prior();
  else table_.Next();
}

}  // namespace qv::masterdata
