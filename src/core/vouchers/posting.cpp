#include "vouchers/posting.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "accounting/line_rules.h"
#include "accounting/period_lock.h"
#include "accounting/recalc_mark.h"
#include "accounting/year_end_marks.h"
#include "fmt/format.h"
#include "users/users.h"
#include "vouchers/currency.h"
#include "vouchers/register_cache.h"
#include "vouchers/voucher_checks.h"

namespace qv::vouchers {
namespace {

constexpr std::int64_t kHighestVoucherNo = 0xFFFF;  // `No` is 16 bits
const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
const char* const kLineFields[] = {"No",   "VoucherNo", "AccNo",  "DeptNo", "Dim1No",  "Dim2No",  "Dim3No",
                                   "Date", "Period",    "TextNo", "Sum",    "Options", "CurrCode"};
const char* const kHeaderFields[] = {"No", "Period", "Date", "Options", "CurrCode"};

// A cursor of its own on one of the accounting's tables, so that saving
// never moves the cursors the windows show.
std::unique_ptr<db::Table> OwnCursor(accounting::Accounting& acc, const std::string& component,
                                     const std::string& index) {
  return acc.codes().Cursor(component, index);
}

// A copy of a cursor's current record that stays valid after the cursor is
// gone: it refers to the definition of the module's long-lived table.
db::Record Detached(accounting::Accounting& acc, const std::string& component, const db::Table& cursor) {
  db::Record r(&acc.table(component).def());
  r.values() = cursor.record().values();
  return r;
}

std::vector<db::Record> ReadLines(accounting::Accounting& acc, db::Table& trans, std::int64_t voucher_no) {
  std::vector<db::Record> lines;
  trans.SetRange({db::Value{voucher_no}}, {db::Value{voucher_no}});
  for (trans.First(); !trans.Eof(); trans.Next()) lines.push_back(Detached(acc, "tblTrans", trans));
  trans.CancelRange();
  return lines;
}

db::Value Nullable(const std::optional<std::int64_t>& v) { return v ? db::Value{*v} : db::Value{}; }

// The records the draft stores, without audit fields.
db::Record HeaderRecord(const db::TableDef& def, const VoucherDraft& draft, std::int64_t no, std::uint16_t curr_code,
                        std::int64_t options) {
  db::Record r(&def);
  r.Set("No", no);
  r.Set("Period", std::int64_t{draft.period});
  r.Set("Date", std::int64_t{draft.date});
  r.Set("Options", options);
  r.Set("CurrCode", std::int64_t{curr_code});
  return r;
}

std::vector<db::Record> LineRecords(const db::TableDef& def, const VoucherDraft& draft, std::int64_t no,
                                    std::uint16_t curr_code) {
  std::vector<db::Record> out;
  for (size_t i = 0; i < draft.lines.size(); ++i) {
    const auto& l = draft.lines[i];
    db::Record r(&def);
    r.Set("No", static_cast<std::int64_t>(i + 1));
    r.Set("VoucherNo", no);
    r.Set("Date", std::int64_t{draft.date});
    r.Set("Period", std::int64_t{draft.period});
    r.Set("AccNo", l.acc_no);
    for (int d = 0; d < 4; ++d) r.Set(kDimFields[d], Nullable(l.dims[d]));
    r.Set("TextNo", l.text_no > 0 ? db::Value{l.text_no} : db::Value{});
    r.Set("Sum", l.sum);
    r.Set("Options", std::int64_t{l.options & 0xFF});
    r.Set("CurrCode", std::int64_t{curr_code});
    out.push_back(std::move(r));
  }
  return out;
}

bool SameFields(const db::Record& a, const db::Record& b, const char* const* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const auto& x = a.Get(fields[i]);
    const auto& y = b.Get(fields[i]);
    // A stored 0 and an empty field mean the same to the ledger.
    if (x != y &&
        !((db::IsNull(x) || x == db::Value{std::int64_t{0}}) && (db::IsNull(y) || y == db::Value{std::int64_t{0}})))
      return false;
  }
  return true;
}

bool Differs(const db::Record& stored_header, const std::vector<db::Record>& stored_lines, const db::Record& header,
             const std::vector<db::Record>& lines) {
  if (!SameFields(stored_header, header, kHeaderFields, std::size(kHeaderFields))) return true;
  if (stored_lines.size() != lines.size()) return true;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!SameFields(stored_lines[i], lines[i], kLineFields, std::size(kLineFields))) return true;
  return false;
}

std::uint16_t CurrCodeFor(const accounting::Accounting& acc, const VoucherDraft& draft) {
  return MakeCurrCode(draft.currency_code, acc.state.year % 100);
}

// The last line not on an autobalance account, searching from the end.
const DraftLine* RememberedLine(const VoucherDraft& draft, const std::array<std::int64_t, 2>& auto_bal) {
  for (auto it = draft.lines.rbegin(); it != draft.lines.rend(); ++it) {
    if (it->account_text_empty) continue;
    if (it->acc_no == auto_bal[0] || it->acc_no == auto_bal[1]) continue;
    return &*it;
  }
  return nullptr;
}

// The fields of `tblSave` a save changes, by name; a later save's values
// replace an earlier one's.
using SavedFields = std::map<std::string, db::Value>;

void AddRemembered(SavedFields& fields, const VoucherDraft& draft, bool written,
                   const std::array<std::int64_t, 2>& auto_bal) {
  fields["LastVoucherDate"] = std::int64_t{draft.date};
  fields["LastVoucherPer"] = std::int64_t{draft.period};
  if (const DraftLine* line = RememberedLine(draft, auto_bal)) {
    fields["LastTransAccNo"] = line->acc_no;
    const char* const dims[] = {"LastTransDept", "LastTransDim1", "LastTransDim2", "LastTransDim3"};
    for (int d = 0; d < 4; ++d)
      if (line->dims[d]) fields[dims[d]] = *line->dims[d];
    if (!line->text_empty) fields["LastTransTxtNo"] = line->text_no;
    if (line->sum != 0.0) fields["LastTransSum"] = line->sum;
    fields["LastTransOptions"] = std::int64_t{line->options & 0xFF};
  }
  if (written) {
    fields["NeedRecalc"] = true;
    fields["LastModified"] = db::Now();
    fields["BackedUp"] = false;
  }
}

void WriteSaved(accounting::Accounting& acc, const SavedFields& fields) {
  auto& save = acc.table("tblSave");
  save.Refresh();
  save.First();
  save.Edit();
  for (const auto& [field, value] : fields) save.Set(field, value);
  save.Post();
  if (fields.count("BackedUp")) acc.state.backed_up = false;  // a change since the last backup
}

void WriteRemembered(accounting::Accounting& acc, const VoucherDraft& draft, bool written) {
  SavedFields fields;
  AddRemembered(fields, draft, written, ReadEditorSettings(acc).auto_bal);
  WriteSaved(acc, fields);
}

// The module's saved-state cursor after a rollback must not keep values
// that were never stored.
void ForgetUnsaved(accounting::Accounting& acc) {
  auto& save = acc.table("tblSave");
  try {
    save.Cancel();
    save.Refresh();
  } catch (const EngineError&) {
    // A lost connection fails here too; the first failure is the one to report.
  }
}

// Why the records of a voucher may not be stored, checked under the voucher
// lock; nullopt when they may. `stored_period` is that of the stored
// voucher being changed.
std::optional<std::string> StoreRefusal(accounting::Accounting& acc, const std::vector<db::Record>& lines, int period,
                                        std::optional<int> stored_period, int locked_until) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (auto fits = accounting::CheckStoredLine(acc, lines[i]); !fits)
      return fmt::format("Line {}: {}", i + 1, fits.error());
  // A month locked on another workstation since the voucher was checked is seen here.
  if (accounting::IsPeriodLocked(period, locked_until) ||
      (stored_period && accounting::IsPeriodLocked(*stored_period, locked_until)))
    return "Voucher Period already locked!";
  return std::nullopt;
}

// Writes the header (the cursor in Append or Edit state) and replaces the
// voucher's lines, in the running transaction.
void WriteVoucher(accounting::Accounting& acc, db::Table& vouchers, db::Table& trans, const db::Record& header,
                  const std::vector<db::Record>& lines, std::int64_t no, bool is_new) {
  for (const char* field : kHeaderFields) vouchers.Set(field, header.Get(field));
  acc.services().StampRecord(vouchers, acc.login.user_no, is_new);
  vouchers.Post();

  trans.SetRange({db::Value{no}}, {db::Value{no}});
  while (!trans.IsEmpty()) {
    trans.First();
    trans.Delete();
  }
  trans.CancelRange();
  for (const auto& line : lines) trans.AppendRecord(line);
}

void AfterSave(PostingSession& session, const VoucherDraft& draft, const PostResult& result) {
  session.last_voucher_date = draft.date;
  session.last_voucher_period = draft.period;
  if (result.is_new) session.run_voucher_total += draft.debit_total;
  if (result.written) {
    session.data_written = true;
    session.last_change = db::Now();
  }
}

}  // namespace

Result<WorkingCopy> OpenWorkingCopy(accounting::Accounting& acc, const PostingSession& session,
                                    std::int64_t voucher_no) {
  WorkingCopy copy;
  copy.header = db::Record(&acc.table("tblVoucher").def());
  if (voucher_no <= 0) {
    copy.header.Set("Date", std::int64_t{session.last_voucher_date});
    copy.header.Set("Period", std::int64_t{session.last_voucher_period});
    return copy;
  }
  auto vouchers = OwnCursor(acc, "tblVoucher", "idxNo");
  if (!vouchers->FindKey({db::Value{voucher_no}})) return Error{fmt::format("Voucher #{} does not exist.", voucher_no)};
  copy.is_new = false;
  copy.header = Detached(acc, "tblVoucher", *vouchers);
  auto trans = OwnCursor(acc, "tblTrans", "idxVNo");
  copy.lines = ReadLines(acc, *trans, voucher_no);
  return copy;
}

bool DiffersFromStored(accounting::Accounting& acc, const VoucherDraft& draft) {
  if (draft.no <= 0) return true;
  auto vouchers = OwnCursor(acc, "tblVoucher", "idxNo");
  if (!vouchers->FindKey({db::Value{draft.no}})) return true;
  const auto curr_code = CurrCodeFor(acc, draft);
  auto trans = OwnCursor(acc, "tblTrans", "idxVNo");
  const auto header = HeaderRecord(vouchers->def(), draft, draft.no, curr_code, vouchers->AsInt("Options"));
  return Differs(vouchers->record(), ReadLines(acc, *trans, draft.no), header,
                 LineRecords(trans->def(), draft, draft.no, curr_code));
}

Result<PostResult> PostVoucher(accounting::Accounting& acc, PostingSession& session, const VoucherDraft& draft,
                               accounting::TableMode mode) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageVouchers ||
      mode == accounting::TableMode::tmBrowse)
    return Error{"User restricted from saving changes"};
  if (session.batch && session.batch->active()) {
    auto result = session.batch->Save(draft);
    if (result) AfterSave(session, draft, *result);
    return result;
  }

  PostResult result;
  bool openings_outdated = false;
  result.is_new = draft.no <= 0;
  const auto curr_code = CurrCodeFor(acc, draft);
  auto& db = acc.database();
  auto vouchers = OwnCursor(acc, "tblVoucher", "idxNo");
  auto trans = OwnCursor(acc, "tblTrans", "idxVNo");
  try {
    db::Transaction tx(db);
    // Every save of a voucher of this accounting waits here, so the highest
    // number read below is still the highest when the new one is written, and
    // two saves of one voucher never interleave their line replacements.
    accounting::LockPeriods(acc);
    std::int64_t no = draft.no;
    if (result.is_new) {
      no = acc.services().FFLastNumber(*vouchers, "idxNo", "No") + 1;
      if (no > kHighestVoucherNo) return Error{"No free voucher number is left in this accounting."};
      vouchers->Append();
    } else {
      if (!vouchers->FindKey({db::Value{no}})) return Error{fmt::format("Voucher #{} does not exist.", no)};
      vouchers->Edit();
    }
    const auto header =
        HeaderRecord(vouchers->def(), draft, no, curr_code, result.is_new ? 0 : vouchers->AsInt("Options"));
    const auto lines = LineRecords(trans->def(), draft, no, curr_code);
    const std::optional<int> stored_period =
        result.is_new ? std::nullopt : std::optional<int>(static_cast<int>(vouchers->AsInt("Period")));
    if (auto refused = StoreRefusal(acc, lines, draft.period, stored_period, accounting::LockedUntilInForce(acc)))
      return Error{*refused};
    result.written = result.is_new || Differs(vouchers->record(), ReadLines(acc, *trans, no), header, lines);
    WriteVoucher(acc, *vouchers, *trans, header, lines, no, result.is_new);
    WriteRemembered(acc, draft, result.written);
    if (!draft.origin_key.empty()) db.SetMeta(draft.origin_key, std::to_string(no));
    openings_outdated = result.written && accounting::MarkOpeningsOutdatedBySave(acc);
    tx.Commit();
    result.voucher_no = no;
  } catch (...) {
    ForgetUnsaved(acc);
    throw;
  }
  if (openings_outdated) acc.messages().Warning(accounting::OutdatedOpeningsText(acc));
  AfterSave(session, draft, result);
  return result;
}

// A batch checks each voucher as it is saved and keeps its records; they
// are written together when the batch commits, a few statements for the
// whole batch instead of several per voucher (each a round trip to a
// server). Nothing in the batch reads them back before then.
struct PostingBatch::State {
  explicit State(db::Database& db) : tx(db) {}
  db::Transaction tx;
  std::unique_ptr<db::Table> vouchers;
  std::unique_ptr<db::Table> trans;
  std::int64_t first_no = 0;  // the number the batch's first voucher gets
  std::int64_t last_no = 0;   // the highest number taken, stored or in the batch
  int locked_until = 0;
  std::array<std::int64_t, 2> auto_bal{};
  SavedFields saved;
  std::vector<db::Record> headers;
  std::vector<db::Record> lines;
  std::vector<std::pair<std::string, std::string>> origins;  // meta key -> voucher number

  // Writes what the batch kept, in the running transaction.
  void Write(db::Database& db) {
    if (headers.empty()) return;
    // A new voucher's number never has lines of its own; any left under
    // one by an earlier fault go, as saving a voucher replaces its lines.
    trans->SetRange({db::Value{first_no}}, {db::Value{last_no}});
    while (!trans->IsEmpty()) {
      trans->First();
      trans->Delete();
    }
    trans->CancelRange();
    vouchers->AppendRecords(headers);
    trans->AppendRecords(lines);
    if (!origins.empty()) db.SetMetas(origins);
  }
};

PostingBatch::PostingBatch(accounting::Accounting& acc) : acc_(acc) {}

PostingBatch::~PostingBatch() {
  if (!active_) return;
  state_.reset();  // the transaction rolls back
  if (cache_) cache_->EndLockedNumbering(false);
  ForgetUnsaved(acc_);
}

void PostingBatch::Begin() {
  if (active_) return;
  auto state = std::make_unique<State>(acc_.database());
  acc_.LockNumbers("texts");
  accounting::LockPeriods(acc_);
  state->vouchers = OwnCursor(acc_, "tblVoucher", "idxNo");
  state->trans = OwnCursor(acc_, "tblTrans", "idxVNo");
  state->last_no = acc_.services().FFLastNumber(*state->vouchers, "idxNo", "No");
  state->first_no = state->last_no + 1;
  state->locked_until = accounting::LockedUntilInForce(acc_);
  state->auto_bal = ReadEditorSettings(acc_).auto_bal;
  state_ = std::move(state);
  active_ = true;
  if (cache_) cache_->BeginLockedNumbering();
  lines_ = 0;
}

Result<PostResult> PostingBatch::Save(const VoucherDraft& draft) {
  if (draft.no > 0)
    throw EngineError(engine_code::kGeneral, "A batch saves new vouchers only; a stored voucher is saved on its own");
  auto& s = *state_;
  PostResult result;
  result.is_new = true;
  result.written = true;
  const std::int64_t no = s.last_no + 1;
  if (no > kHighestVoucherNo) return Error{"No free voucher number is left in this accounting."};
  const auto curr_code = CurrCodeFor(acc_, draft);
  const auto header = HeaderRecord(s.vouchers->def(), draft, no, curr_code, 0);
  const auto lines = LineRecords(s.trans->def(), draft, no, curr_code);
  if (auto refused = StoreRefusal(acc_, lines, draft.period, std::nullopt, s.locked_until)) return Error{*refused};
  s.headers.push_back(header);
  acc_.services().StampRecord(s.headers.back(), acc_.login.user_no, true);
  s.lines.insert(s.lines.end(), lines.begin(), lines.end());
  if (!draft.origin_key.empty()) s.origins.emplace_back(draft.origin_key, std::to_string(no));
  AddRemembered(s.saved, draft, true, s.auto_bal);
  s.last_no = no;
  lines_ += lines.size();
  result.voucher_no = no;
  return result;
}

void PostingBatch::Commit() {
  if (!active_) return;
  bool openings_outdated = false;
  active_ = false;
  auto state = std::move(state_);
  try {
    state->Write(acc_.database());
    if (!state->saved.empty()) WriteSaved(acc_, state->saved);
    openings_outdated = !state->headers.empty() && accounting::MarkOpeningsOutdatedBySave(acc_);
    state->tx.Commit();
  } catch (...) {
    state.reset();
    if (cache_) cache_->EndLockedNumbering(false);
    ForgetUnsaved(acc_);
    throw;
  }
  if (cache_) cache_->EndLockedNumbering(true);
  if (openings_outdated) acc_.messages().Warning(accounting::OutdatedOpeningsText(acc_));
}

bool MarkIfWritten(accounting::Accounting& acc, PostingSession& session) {
  if (!session.data_written) return false;
  if (session.last_change) acc.services().last_modified = session.last_change;
  acc.recalc_mark().MarkNeedRecalc();
  session.data_written = false;
  return true;
}

Registration RegistrationFor(std::int64_t voucher_no, int voucher_delay) {
  Registration r;
  r.number = std::to_string(voucher_no);
  r.caption = "Saved as voucher number:";
  r.doublecheck = "Doublecheck: " + r.number;
  r.auto_close_seconds = voucher_delay & 0xFF;
  r.closing = r.auto_close_seconds > 0 ? fmt::format("Auto closing after {} second(s)", r.auto_close_seconds)
                                       : "Press <enter> or click on OK to close.";
  return r;
}

std::int64_t NextVoucherNumber(accounting::Accounting& acc) {
  return acc.services().FFLastNumber(acc.table("tblVoucher"), "idxNo", "No") + 1;
}

}  // namespace qv::vouchers
