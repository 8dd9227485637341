/*
 * Edits one budget, meaning a combination of department and three dimension numbers, as a list of
 * rows in memory. There is one row per non-balance account, and each row holds four version sums
 * and twelve monthly amounts. Open resets the editor and reads the chosen combination and entry
 * currency from the first tblSave record. It then builds rows from the account register and,
 * unless inserting, loads the stored master and items; the snapshot taken at that point is what
 * HasChanges compares against. A new budget must pass Continue before Writable lets amounts
 * change. Save checks, under a transaction and lock, that the stored records still match those
 * read at open, then replaces the items and writes the master.
 */
#include "masterdata/budget_editor.h"

#include <algorithm>
#include <cmath>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "accounting/line_rules.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "money/period_array.h"
#include "money/rounding.h"
#include "users/users.h"
#include "views/browse_rules.h"

namespace qv::masterdata {

namespace {

// The four dimension field names of masters and items, in BudgetDims order. Index i pairs with
// kSaveFields[i] in tblSave and with kDimComponents[i], the register of that level.
constexpr std::array<const char*, 4> kDimFields{"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
constexpr std::array<const char*, 4> kSaveFields{"BudDept", "BudDim1", "BudDim2", "BudDim3"};
constexpr std::array<const char*, 4> kDimComponents{"tblDept", "tblDim1", "tblDim2", "tblDim3"};
constexpr const char* kViewOnly = "This budget is open for viewing only; nothing can be changed.";
constexpr const char* kExistsAlready = "This budget exist already, please reselect it from browser and edit.";

// An empty optional leaves the value default-constructed, so a level the budget does not concern
// is written and searched as that value rather than as a number.
db::Value DimValue(const std::optional<std::int64_t>& dim) {
  db::Value value;
  if (dim) value = *dim;
  return value;
}

// Key in DeptNo..Dim3No order, used both for the idxAllDims lookup of masters and as the range
// bounds on idxDims for items.
std::vector<db::Value> KeyOf(const BudgetDims& dims) {
  std::vector<db::Value> key;
  for (const auto& d : dims) key.push_back(DimValue(d));
  return key;
}

// Works on any record-like type with IsNull and AsInt. A null field stays nullopt, so a record's
// dims equal the editor's dims only when the same levels are empty and the numbers match.
template <typename R>
BudgetDims DimsOf(const R& record, const std::array<const char*, 4>& fields) {
  BudgetDims dims;
  for (int i = 0; i < 4; ++i)
    if (!record.IsNull(fields[i])) dims[i] = record.AsInt(fields[i]);
  return dims;
}

// Compares field values pairwise in order. Save uses it to decide whether the items stored now are
// those loaded at open, so a different count or order counts as changed.
bool SameRecords(const std::vector<db::Record>& a, const std::vector<db::Record>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].values() != b[i].values()) return false;
  return true;
}

// The record under the cursor; it shares the cursor's structure, so it stays
// readable after the cursor is gone.
db::Record CopyOf(const db::Table& table) { return table.record(); }

}  // namespace

std::string VersionCaption(int version) { return "#" + std::to_string(version); }
std::string CurrentColumnTitle(int version) { return "Current Budget #" + std::to_string(version); }
// Version 0 stands for no left column, so its title carries no number.
std::string LeftColumnTitle(int version) {
  return version == 0 ? "Temp. Budget" : "Temp. Budget #" + std::to_string(version);
}
std::string DifferenceColumnTitle(int) { return "Left - Center column"; }

BudgetEditor::BudgetEditor(accounting::Accounting& acc, Messages& messages, char separator)
    : acc_(acc), messages_(messages), separator_(separator) {}

void BudgetEditor::Open(accounting::TableMode mode) {
  // Rights are enforced on the requested mode before mode_ takes it.
  accounting::EnforceRights(mode, accounting::kManageAccounts, acc_.login.rights_level, messages_);
  mode_ = mode;
  data_written_ = false;
  found_ = false;
  // Currency index 0 is the one factor() treats as the native currency (factor 1), so amounts are
  // rounded to its decimals.
  decimals_ = acc_.profile().CurrencyDecimals(0);
  // A stored version outside 1..4 is clamped, e.g. 0 becomes 1 and 7 becomes 4, because
  // CurrentAmount indexes sums[current_version_ - 1].
  current_version_ = std::clamp(acc_.state.current_budget, 1, kBudgetVersions);
  left_version_ = 0;
  dims = {};
  native_name.clear();
  foreign_name.clear();
  responsible.clear();
  notes.clear();
  master_at_open_.reset();
  items_at_open_.clear();
  entry_currency_ = 0;
  exchange_rate_ = 1.0;
  // Only the first tblSave record is read. A currency index without a code falls back to 0, and a
  // rate that is not finite and positive falls back to 1.0, so EnterAmount never divides by zero.
  auto& save = acc_.table("tblSave");
  if (save.active() && !save.IsEmpty()) {
    save.First();
    dims = DimsOf(save, kSaveFields);
    entry_currency_ = static_cast<int>(save.AsInt("BudgetCurrency"));
    if (acc_.display_currency().CurrencyCode(entry_currency_).empty()) entry_currency_ = 0;
    const double rate = save.AsFloat("BudgetExRate");
    exchange_rate_ = std::isfinite(rate) && rate > 0 ? rate : 1.0;
  }
  // Rows must exist before LoadBudget, which places each stored item through RowOf.
  BuildRows();
  if (inserting()) {
    // A new budget starts with no combination; OpenOn sets it again after Open returns.
    dims = {};
    amounts_shown_ = false;
  } else {
    amounts_shown_ = true;
    LoadBudget();
  }
  // Taken after loading, so HasChanges compares the current state with what was read or started.
  at_open_ = Take();
}

BudgetDims BudgetEditor::SavedCombination() {
  auto& save = acc_.table("tblSave");
  if (!save.active() || save.IsEmpty()) return {};
  save.First();
  return DimsOf(save, kSaveFields);
}

// Writes only into an existing first record. Without an active, non-empty tblSave nothing is kept,
// and Open later finds no combination.
void BudgetEditor::RememberCombination(const BudgetDims& combination) {
  auto& save = acc_.table("tblSave");
  if (!save.active() || save.IsEmpty()) return;
  save.First();
  save.Edit();
  for (int i = 0; i < 4; ++i) save.Set(kSaveFields[i], DimValue(combination[i]));
  save.Post();
}

void BudgetEditor::OpenOn(const BudgetDims& combination, accounting::TableMode mode) {
  // Written before Open because Open reads the combination from tblSave. When inserting, Open
  // clears dims, so they are set again afterwards.
  RememberCombination(combination);
  Open(mode);
  if (inserting()) dims = combination;
}

BudgetEditor::Snapshot BudgetEditor::Take() const {
  // The texts are trimmed here as Save trims them, so added spaces alone are no change. Notes are
  // compared untrimmed, as they are stored.
  return {dims, text::Trim(native_name), text::Trim(foreign_name), text::Trim(responsible), notes, rows_};
}

void BudgetEditor::BuildRows() {
  rows_.clear();
  auto accounts = acc_.codes().Cursor("tblAccount", "idxNo");
  for (accounts->First(); !accounts->IsEmpty() && !accounts->Eof(); accounts->Next()) {
    // Balance accounts get no row; only the other accounts can carry budget amounts.
    if (accounts->AsBool("Balance")) continue;
    BudgetRow row;
    row.acc_no = accounts->AsInt("No");
    row.display_no = acc_.codes().AccountNoText(accounts->record());
    row.name = acc_.codes().NameOf("tblAccount", accounts->record());
    rows_.push_back(std::move(row));
  }
  // The account register's index runs by number, but its order is not the
  // rows' contract: the rows are.
  std::sort(rows_.begin(), rows_.end(), [](const BudgetRow& a, const BudgetRow& b) { return a.acc_no < b.acc_no; });
}

std::optional<db::Record> BudgetEditor::StoredMaster() {
  auto masters = acc_.codes().Cursor("tblBudgetM", "idxAllDims");
  // Exact match on the full key; the returned copy stays usable after the cursor goes away at
  // return.
  if (!masters->FindKey(KeyOf(dims), true)) return std::nullopt;
  return CopyOf(*masters);
}

std::vector<db::Record> BudgetEditor::StoredItems() {
  auto items = acc_.codes().Cursor("tblBudgetD", "idxDims");
  const auto key = KeyOf(dims);
  items->SetRange(key, key);
  std::vector<db::Record> out;
  // The range holds an empty dimension and dimension 0 alike.
  for (items->First(); !items->Eof(); items->Next())
    if (DimsOf(*items, kDimFields) == dims) out.push_back(CopyOf(*items));
  return out;
}

// Fills the header from the stored master, if any, and the rows from the stored items. An item
// whose account has no row is reported and skipped. Its record still sits in items_at_open_, so
// the conflict check in Save sees it, but WriteItems drops it.
void BudgetEditor::LoadBudget() {
  master_at_open_ = StoredMaster();
  found_ = master_at_open_.has_value();
  if (master_at_open_) {
    native_name = master_at_open_->AsString("NativeName");
    foreign_name = master_at_open_->AsString("ForeignName");
    responsible = master_at_open_->AsString("Responsible");
    notes = master_at_open_->AsString("Notes");
  }
  items_at_open_ = StoredItems();
  for (const auto& item : items_at_open_) {
    const std::int64_t acc_no = item.AsInt("AccNo");
    const auto at = RowOf(acc_no);
    if (!at) {
      messages_.Information("Account " + std::to_string(acc_no) + " not found!!!");
      continue;
    }
    auto& row = rows_[*at];
    // Fields Bud1..Bud4 fill sums[0..3].
    for (int v = 0; v < kBudgetVersions; ++v) row.sums[v] = item.AsFloat("Bud" + std::to_string(v + 1));
    const auto months = money::ReadPeriodArray(item, "baMnthSum");
    // Only the first kBudgetMonths entries of the stored period array are taken.
    std::copy_n(months.begin(), kBudgetMonths, row.months.begin());
  }
}

std::string BudgetEditor::NativeNameCaption() const {
  return "Budget descr. (" + accounting::LanguageName(acc_.profile().native_language, acc_.state.prog_lang) + ")";
}

std::string BudgetEditor::ForeignNameCaption() const {
  return "Budget descr. (" + accounting::LanguageName(acc_.profile().foreign_language, acc_.state.prog_lang) + ")";
}

bool BudgetEditor::LevelShown(int level_index) const { return acc_.codes().ShowLevelControls(level_index); }

ContinueOutcome BudgetEditor::Continue() {
  // Once the amounts are shown the combination is fixed, so later calls succeed without checking
  // again.
  if (amounts_shown_) return ContinueOutcome::kShown;
  if (read_only()) {
    messages_.Error(kViewOnly);
    return ContinueOutcome::kRefused;
  }
  if (std::none_of(dims.begin(), dims.end(), [](const auto& d) { return d.has_value(); })) {
    messages_.Error("You cannot continue with NO budget dimensions selected!");
    return ContinueOutcome::kRefused;
  }
  for (int i = 0; i < 4; ++i) {
    if (!dims[i]) continue;
    // Level index 0..3 maps to levels 2..5 of the code register, e.g. Dim1 at index 1 is level 3,
    // for captions and key texts.
    const int level = i + 2;
    // Only a record of a level in use can be chosen in the window; the CLI
    // types numbers, so the same holds here.
    if (!LevelShown(i) || !acc_.codes().FindByNo(kDimComponents[i], *dims[i])) {
      messages_.Error(acc_.codes().LevelCaption(acc_.state.prog_lang, level, false) + " " +
                      acc_.codes().NumberToKeyText(level, *dims[i]) + " not found!");
      return ContinueOutcome::kRefused;
    }
  }
  // kExists tells the caller to close, since this combination must be edited from the browser
  // instead.
  if (acc_.services().FFKeyExist(acc_.table("tblBudgetM"), "idxAllDims", KeyOf(dims), true)) {
    messages_.Error(kExistsAlready);
    return ContinueOutcome::kExists;
  }
  // The combination reaches tblSave only after every check has passed.
  RememberCombination(dims);
  amounts_shown_ = true;
  return ContinueOutcome::kShown;
}

bool BudgetEditor::CopyDimensionName(int level_index) {
  // Invalid indexes and levels with no chosen number are refused before asking, so the question
  // appears only when a copy can follow.
  if (read_only() || level_index < 0 || level_index > 3 || !dims[level_index]) return false;
  if (!messages_.Confirm("Do you want to copy this dimension's name\nas description for this budget record?"))
    return false;
  const auto record = acc_.codes().FindByNo(kDimComponents[level_index], *dims[level_index]);
  if (!record) return false;
  native_name = record->AsString("NativeName");
  foreign_name = record->AsString("ForeignName");
  return true;
}

void BudgetEditor::SetCurrentVersion(int version) {
  // Clamped to 1..4 like in Open; the left version separately allows 0.
  current_version_ = std::clamp(version, 1, kBudgetVersions);
  // A view shows another version without choosing it for the accounting.
  if (!read_only()) acc_.state.current_budget = current_version_;
}

void BudgetEditor::SetLeftVersion(int version) { left_version_ = std::clamp(version, 0, kBudgetVersions); }

Result<bool> BudgetEditor::CopyLeftToCurrent() {
  if (auto w = Writable(); !w) return Error{w.error()};
  // Without a left version, or when it equals the current one, nothing would change, so it returns
  // false without asking.
  if (left_version_ == 0 || left_version_ == current_version_) return false;
  if (!messages_.Confirm("Are you sure you want to copy the left column\nbudget amounts to the current budget?"))
    return false;
  if (auto copied = CopyVersion(left_version_, current_version_); !copied) return Error{copied.error()};
  return true;
}

Result<void> BudgetEditor::CopyVersion(int from, int to) {
  if (auto w = Writable(); !w) return w;
  if (from < 1 || from > kBudgetVersions || to < 1 || to > kBudgetVersions)
    return Error{"Budget versions are #1 to #4."};
  // Only the yearly sums are copied; the monthly split of each row stays as it is.
  for (auto& row : rows_) row.sums[to - 1] = row.sums[from - 1];
  return Ok();
}

void BudgetEditor::SetEntryCurrency(int index) {
  // An index without a currency code is ignored silently. The notice depends on factor(), so
  // choosing a foreign currency whose rate is 1.0 shows none.
  if (acc_.display_currency().CurrencyCode(index).empty()) return;
  entry_currency_ = index;
  if (factor() != 1.0)
    messages_.Information("The budget display and edit\ncurrency is currently: " + EntryCurrencyCode() +
                          "!\n\nNon-transaction currencies are\nalways displayed in blue.");
}

Result<void> BudgetEditor::SetExchangeRate(double rate) {
  if (!std::isfinite(rate) || rate <= 0) return Error{"The exchange rate must be a number above 0."};
  exchange_rate_ = rate;
  return Ok();
}

std::string BudgetEditor::EntryCurrencyCode() const { return acc_.display_currency().CurrencyCode(entry_currency_); }

std::optional<std::size_t> BudgetEditor::RowOf(std::int64_t acc_no) const {
  // Binary search that relies on rows_ being sorted by acc_no, as BuildRows leaves them.
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), acc_no,
                                   [](const BudgetRow& r, std::int64_t no) { return r.acc_no < no; });
  if (it == rows_.end() || it->acc_no != acc_no) return std::nullopt;
  return static_cast<std::size_t>(it - rows_.begin());
}

double BudgetEditor::LeftAmount(std::size_t row) const {
  // Native sum times the display factor, e.g. 1000 at factor 0.5 shows 500. Without a left version
  // both this and Difference are 0.
  return left_version_ == 0 ? 0.0 : rows_.at(row).sums[left_version_ - 1] * factor();
}

double BudgetEditor::CurrentAmount(std::size_t row) const {
  return rows_.at(row).sums[current_version_ - 1] * factor();
}

double BudgetEditor::Difference(std::size_t row) const {
  return left_version_ == 0 ? 0.0 : LeftAmount(row) - CurrentAmount(row);
}

// Sums the unrounded per-row display amounts of all rows.
BudgetTotals BudgetEditor::Totals() const {
  BudgetTotals t;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    t.left += LeftAmount(i);
    t.difference += Difference(i);
    t.current += CurrentAmount(i);
  }
  return t;
}

double BudgetEditor::Round(double x) const { return money::RoundTo(x, decimals_); }

Result<void> BudgetEditor::Writable() const {
  if (read_only()) return Error{kViewOnly};
  if (!amounts_shown_) return Error{"Choose the budget's dimensions and continue first."};
  return Ok();
}

// Every character except digits, '-' and the separator is dropped, and the separator becomes '.'.
// With ',' the text "1.234,50" becomes "1234.50"; with '.' the text "1,234.50" becomes "1234.50"
// as well. The result is divided by the factor, so typing 500 at factor 0.5 stores 1000 native.
Result<void> BudgetEditor::EnterAmount(std::size_t row, std::string_view typed) {
  std::string kept;
  for (char c : typed) {
    if ((c >= '0' && c <= '9') || c == '-') kept += c;
    else if (c == separator_) kept += '.';
  }
  double value = 0.0;
  if (!kept.empty() && kept != "-") {
    const auto parsed = text::ParseDouble(kept);
    if (!parsed) return Error{"'" + std::string(typed) + "' is not a valid floating point value"};
    value = *parsed;
  }
  return SetAmount(row, current_version_, value / factor());
}

Result<void> BudgetEditor::SetAmount(std::size_t row, int version, double native) {
  if (auto w = Writable(); !w) return w;
  if (row >= rows_.size() || version < 1 || version > kBudgetVersions) return Error{"No such budget line."};
  // The bound is checked on the unrounded native amount; only a fitting amount is rounded and
  // stored.
  if (!money::AmountFits(native, decimals_))
    return Error{"Account " + std::to_string(rows_[row].acc_no) + ": " + money::AmountBoundText(decimals_)};
  rows_[row].sums[version - 1] = Round(native);
  return Ok();
}

Result<void> BudgetEditor::SetMonths(std::size_t row, const BudgetMonths& months) {
  if (auto w = Writable(); !w) return w;
  if (row >= rows_.size()) return Error{"No such budget line."};
  BudgetMonths rounded{};
  // Every month is checked before any is stored, so a refused month leaves the row's split
  // unchanged.
  for (int m = 0; m < kBudgetMonths; ++m) {
    if (!money::AmountFits(months[m], decimals_))
      return Error{accounting::PeriodName(m + 1) + ": " + money::AmountBoundText(decimals_)};
    rounded[m] = Round(months[m]);
  }
  rows_[row].months = rounded;
  return Ok();
}

bool BudgetEditor::HasChanges() const {
  if (read_only()) return false;
  // A new budget whose amounts are shown always counts as changed, even with nothing typed, so it
  // can be saved empty.
  if (inserting() && amounts_shown_) return true;
  return !(Take() == at_open_);
}

void BudgetEditor::WriteItems(double& current_total) {
  auto items = acc_.codes().Cursor("tblBudgetD", "idxDims");
  const auto key = KeyOf(dims);
  items->SetRange(key, key);
  std::vector<db::Bookmark> own;
  // Own items are first collected as bookmarks and deleted after the walk, so deleting does not
  // take place inside the loop over the range.
  for (items->First(); !items->Eof(); items->Next())
    if (DimsOf(*items, kDimFields) == dims) own.push_back(items->GetBookmark());
  for (const auto mark : own) {
    items->GotoBookmark(mark);
    items->Delete();
  }
  items->CancelRange();
  // Item numbers start again from 0 on every save, because all of the combination's items are
  // rewritten.
  std::int64_t no = 0;
  current_total = 0.0;
  for (const auto& row : rows_) {
    // Kept whenever any version or month holds an amount: a weighted sum of
    // the versions could cancel out and lose them.
    const bool any = std::any_of(row.sums.begin(), row.sums.end(), [&](double x) { return Round(x) != 0.0; }) ||
                     std::any_of(row.months.begin(), row.months.end(), [&](double x) { return Round(x) != 0.0; });
    if (!any) continue;
    items->Append();
    items->Set("No", db::Value{no++});
    items->Set("AccNo", db::Value{row.acc_no});
    for (int i = 0; i < 4; ++i) items->Set(kDimFields[i], DimValue(dims[i]));
    for (int v = 0; v < kBudgetVersions; ++v) items->Set("Bud" + std::to_string(v + 1), db::Value{Round(row.sums[v])});
    money::PeriodArray months{};
    for (int m = 0; m < kBudgetMonths; ++m) months[m] = Round(row.months[m]);
    money::WritePeriodArray(*items, "baMnthSum", months);
    acc_.services().StampRecord(*items, acc_.login.user_no, true);
    items->Post();
    // Only written rows add to the total. Skipped rows round to zero in every version, so the
    // total is the same as over all rows.
    current_total += Round(row.sums[current_version_ - 1]);
  }
}

// A new master takes the number FFLastVacantNo returns plus the combination; an existing one is
// found by its key and edited. Both get the trimmed texts and the rounded Result.
void BudgetEditor::WriteMaster(bool adding, double current_total) {
  auto masters = acc_.codes().Cursor("tblBudgetM", "idxAllDims");
  if (adding) {
    const auto no = acc_.services().FFLastVacantNo(*masters, "idxNo", 0, "No");
    masters->Append();
    masters->Set("No", db::Value{static_cast<std::int64_t>(no)});
    for (int i = 0; i < 4; ++i) masters->Set(kDimFields[i], DimValue(dims[i]));
  } else {
    masters->FindKey(KeyOf(dims), true);
    masters->Edit();
  }
  masters->Set("NativeName", db::Value{text::Trim(native_name)});
  masters->Set("ForeignName", db::Value{text::Trim(foreign_name)});
  masters->Set("Responsible", db::Value{text::Trim(responsible)});
  masters->Set("Notes", db::Value{notes});
  masters->Set("Result", db::Value{Round(current_total)});
  acc_.services().StampRecord(*masters, acc_.login.user_no, adding);
  masters->Post();
}

ActionOutcome BudgetEditor::Save() {
  ActionOutcome outcome;
  // Records the problem with its focus field, shows the warning, and returns the outcome with
  // close left unset.
  auto refuse = [&](const std::string& message, const std::string& focus) {
    outcome.problems.push_back({message, focus});
    messages_.Warning(message);
    return outcome;
  };
  if (auto w = Writable(); !w) return refuse(w.error(), "");
  if (!acc_.login.LoggedIn() || !accounting::MayModify(accounting::BrowsePage::kBudget, acc_.login.rights_level))
    return refuse(accounting::RightsWarningText(), "");
  const auto& lang = acc_.state.prog_lang;
  // Checked in this order, and each returns at the first failure: writable, logged in with budget
  // rights, both descriptions filled, then field widths.
  if (text::Trim(native_name).empty())
    return refuse("Enter a " + accounting::LanguageName(acc_.profile().native_language, lang) + " Budget description!",
                  "NativeName");
  if (text::Trim(foreign_name).empty())
    return refuse(
        "Enter an " + accounting::LanguageName(acc_.profile().foreign_language, lang) + " Budget description!",
        "ForeignName");
  const struct {
    const char* field;
    std::string value;
    int width;
  } texts[] = {{"NativeName", text::Trim(native_name), 40},
               {"ForeignName", text::Trim(foreign_name), 40},
               {"Responsible", text::Trim(responsible), 30},
               {"Notes", notes, 1000}};
  for (const auto& t : texts)
    if (auto ok = accounting::CheckFieldText(t.field, t.value, t.width); !ok) return refuse(ok.error(), t.field);

  // found_ is false after an insert because LoadBudget did not run, so adding is true there unless
  // a master was found.
  const bool adding = inserting() && !found_;
  auto& db = acc_.database();
  try {
    db::Transaction tx(db);
    // Every save of a budget of this accounting waits here, so the checks
    // below still hold when the items are written.
    db.LockForUpdate("budgets:" + acc_.prefix());
    // A new combination taken by someone else gives the "exist already" error. An existing budget
    // counts as changed by another user when its master is gone, was not found at open, differs in
    // any value, or its items differ from those loaded.
    const auto master = StoredMaster();
    if (adding && master) {
      outcome.store_error = kExistsAlready;
    } else if (!adding && (!master || !master_at_open_ || master->values() != master_at_open_->values() ||
                           !SameRecords(StoredItems(), items_at_open_))) {
      outcome.store_error = std::string(accounting::kChangedByAnotherUser);
    }
    // Returning here leaves the transaction uncommitted.
    if (!outcome.store_error.empty()) {
      messages_.Error(outcome.store_error);
      return outcome;
    }
    double current_total = 0.0;
    // Items are written first because the master's Result is the total they produce.
    WriteItems(current_total);
    WriteMaster(adding, current_total);
    // The recalculation mark is set inside the transaction, so it commits together with the
    // budget.
    acc_.recalc_mark().MarkNeedRecalc();
    tx.Commit();
  } catch (const EngineError& e) {
    // A lost connection goes on to the caller. Any other engine error is shown and returned, and
    // the editor stays open.
    if (e.code() == engine_code::kConnectionLost) throw;
    outcome.store_error = e.what();
    messages_.Error(outcome.store_error);
    return outcome;
  }
  // Reached only after the commit: the editor then acts as a view and asks to close.
  data_written_ = true;
  acc_.services().last_modified = db::Now();
  KeepEntryCurrency();
  mode_ = accounting::TableMode::tmBrowse;
  outcome.close = true;
  return outcome;
}

// Kept only into an existing first tblSave record, where Open reads it back next time.
void BudgetEditor::KeepEntryCurrency() {
  auto& save = acc_.table("tblSave");
  if (!save.active() || save.IsEmpty()) return;
  save.First();
  save.Edit();
  save.Set("BudgetCurrency", db::Value{std::int64_t{entry_currency_}});
  save.Set("BudgetExRate", db::Value{exchange_rate_});
  save.Post();
}

bool BudgetEditor::CloseQuery() {
  // Answering No keeps the editor open without keeping the currency.
  if (HasChanges() && !messages_.Confirm("Do you want to quit without saving the changes?")) return false;
  KeepEntryCurrency();
  mode_ = accounting::TableMode::tmBrowse;
  return true;
}

}  // namespace qv::masterdata
