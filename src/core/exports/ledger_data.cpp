/*
 * Reads what the exports need from the open accounting. LedgerData loads the account, party-group,
 * party and dimension registers once through private cursors into vectors, with maps from number
 * to vector index behind the Find lookups; balances come from the stored period arrays for the
 * selection, so EnsureRecalculated must run first. ForEachVoucher preloads line texts and voucher
 * headers into hash maps, then walks the transaction lines in period and voucher order, gathering
 * consecutive lines into one Voucher and handing it to the callback before starting the next.
 * IsoDate turns the stored day-month words into calendar dates.
 */
#include "exports/ledger_data.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "money/period_array.h"
#include "recalc/recalculation.h"

namespace qv::exports {
namespace {

// Bit of a line's Options field that marks a debit; Sum itself carries no sign.
constexpr int kDebitBit = 128;
constexpr int kCreditorGroup = 1;  // GroupType of a creditor group
// Indexed by level - 2, so it covers DimValue levels 2 to 5.
constexpr const char* kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

// A cursor of its own over a module table, so the module's cursors keep their places.
class Cursor {
 public:
  // Takes only the name and definition of the module's table and opens a new db::Table on the same
  // database with the given index, so walking it never moves the module's own cursors.
  Cursor(accounting::Accounting& acc, const std::string& component, const std::string& index)
      : table_(acc.database(), acc.table(component).name(), acc.table(component).def()) {
    table_.SetIndex(index);
    table_.Open();
  }
  db::Table& operator*() { return table_; }
  db::Table* operator->() { return &table_; }

 private:
  db::Table table_;
};

template <class R>
Balances BalancesOf(const R& record, const Selection& s) {
  return {money::OpeningBalance(record, s.from_period, false), money::ClosingBalance(record, s.to_period, false)};
}

}  // namespace

Result<void> CheckSelection(const Selection& selection) {
  // Range is checked before order, so a pair that is both reversed and out of range reports the
  // range.
  const auto inside = [](int p) { return p >= 1 && p <= money::kPeriods; };
  if (!inside(selection.from_period) || !inside(selection.to_period))
    return Error{fmt::format("Periods must be within 1..13 (from {} to {}).", selection.from_period,
                             selection.to_period)};
  if (selection.from_period > selection.to_period)
    return Error{fmt::format("The first period ({}) is after the last ({}).", selection.from_period,
                             selection.to_period)};
  return Ok();
}

Result<void> CheckExportRights(const accounting::Accounting& acc) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageAccounts)
    return Error{"Exporting the ledger needs the right to add and edit accounts."};
  return Ok();
}

Result<void> EnsureRecalculated(accounting::Accounting& acc) {
  // With no recalculation marked nothing is done. A ledger currency below 1 is given the default
  // before recalculating.
  if (!acc.recalc_mark().NeedsRecalc()) return Ok();
  if (acc.state.updated_currency < 1) acc.state.updated_currency = recalc::DefaultLedgerCurrency(acc);
  CollectedErrors errors;
  auto outcome = recalc::RecalculateBalances(acc, errors);
  // A failed call passes its own error on; a run that ends without success lists each collected
  // problem on its own line after the heading.
  if (!outcome) return Error{outcome.error()};
  if (!outcome->success) {
    std::string lines;
    for (const auto& l : errors.lines) lines += "\n" + l;
    return Error{"The balances could not be recalculated:" + lines};
  }
  return Ok();
}

LedgerData::LedgerData(accounting::Accounting& acc, const Selection& selection)
    : acc_(acc), year_(acc.state.year) {
  const auto& currencies = acc.profile().currencies;
  // An empty currency list leaves the native code empty, which CommodityOf writes as "XXX".
  native_currency_ = currencies.empty() ? std::string() : currencies[0].code;

  {
    Cursor c(acc, "tblAccount", "idxNo");
    // Each loop stops at the end or on an empty table, so an empty register gives an empty vector.
    for (c->First(); !c->Eof() && !c->IsEmpty(); c->Next()) {
      const auto& r = c->record();
      LedgerAccount a;
      a.no = r.AsInt("No");
      a.name = acc.display_texts().NameText("tblAccount", r);
      a.balance_sheet = r.AsBool("Balance");
      a.grouping_category = text::Trim(r.AsString("GroupingCategory"));
      a.grouping_code = text::Trim(r.AsString("GroupingCode"));
      a.balances = BalancesOf(r, selection);
      // The maps keep indexes rather than pointers because push_back may move the vector's
      // elements; the Find methods take addresses only after loading. A duplicate number maps to
      // the last record read.
      account_at_[a.no] = accounts_.size();
      accounts_.push_back(std::move(a));
    }
  }

  // Read before the parties so each party can look up its group's type and balance account.
  std::map<std::int64_t, std::pair<int, std::int64_t>> group_kind;  // group: type, balance account
  {
    Cursor c(acc, "tblDebCrdGrp", "idxNo");
    for (c->First(); !c->Eof() && !c->IsEmpty(); c->Next())
      group_kind[c->AsInt("No")] = {static_cast<int>(c->AsInt("GroupType")), c->AsInt("BalanceAccount")};
  }
  {
    Cursor c(acc, "tblDebCrd", "idxNo");
    for (c->First(); !c->Eof() && !c->IsEmpty(); c->Next()) {
      const auto& r = c->record();
      Party p;
      // Stored numbers are negative; negating gives the shown number that FindParty is keyed on.
      p.no = -r.AsInt("No");
      p.name = acc.display_texts().NameText("tblDebCrd", r);
      p.address1 = text::Trim(r.AsString("A1"));
      p.address2 = text::Trim(r.AsString("A2"));
      p.zip = text::Trim(r.AsString("Zip"));
      p.city = text::Trim(r.AsString("City"));
      p.country = text::Trim(r.AsString("Country"));
      p.phone = text::Trim(r.AsString("Phone"));
      p.fax = text::Trim(r.AsString("Fax"));
      p.contact = text::Trim(r.AsString("Contact"));
      const auto group = group_kind.find(r.AsInt("GroupNo"));
      // A party in no known group counts as no supplier.
      p.supplier = group != group_kind.end() && group->second.first == kCreditorGroup;
      p.collective_account = r.AsInt("BalanceAccount");
      // The party's own balance account wins; only 0 falls back to the group's, and with no known
      // group it stays 0.
      if (p.collective_account == 0 && group != group_kind.end()) p.collective_account = group->second.second;
      p.balances = BalancesOf(r, selection);
      party_at_[p.no] = parties_.size();
      parties_.push_back(std::move(p));
    }
  }

  // kDimComponents[level - 2] needs every level to lie in 2..5.
  for (int level : dim_levels()) {
    const char* component = kDimComponents[level - 2];
    Cursor c(acc, component, "idxNo");
    for (c->First(); !c->Eof() && !c->IsEmpty(); c->Next()) {
      const auto& r = c->record();
      DimValue d;
      d.level = level;
      d.no = r.AsInt("No");
      d.key = acc.codes().NumberToKeyText(level, d.no);
      d.name = acc.display_texts().NameText(component, r);
      dim_at_[{level, d.no}] = dims_.size();
      dims_.push_back(std::move(d));
    }
  }
}

std::vector<int> LedgerData::dim_levels() const {
  std::vector<int> levels;
  // Levels start at 2, the department; a count of 4 gives levels 2 and 3, and a count of 2 or less
  // gives none.
  for (int level = 2; level < acc_.dim_level_count(); ++level) levels.push_back(level);
  return levels;
}

const LedgerAccount* LedgerData::FindAccount(std::int64_t no) const {
  const auto it = account_at_.find(no);
  return it == account_at_.end() ? nullptr : &accounts_[it->second];
}

const Party* LedgerData::FindParty(std::int64_t shown_no) const {
  const auto it = party_at_.find(shown_no);
  return it == party_at_.end() ? nullptr : &parties_[it->second];
}

const DimValue* LedgerData::FindDim(int level, std::int64_t no) const {
  const auto it = dim_at_.find({level, no});
  return it == dim_at_.end() ? nullptr : &dims_[it->second];
}

std::string LedgerData::LevelCaption(int level) const {
  return acc_.profile().LevelCaption(level, acc_.state.prog_lang);
}

std::string LedgerData::CurrencyCode(int currency) const {
  const auto& currencies = acc_.profile().currencies;
  // Bytes 0 and 1 both map to the first currency and byte 3 to index 2; an index past the list
  // gives an empty code.
  const int index = currency >= 2 ? currency - 1 : 0;
  return index < static_cast<int>(currencies.size()) ? currencies[index].code : std::string();
}

std::vector<std::string> LedgerData::UnmappedAccounts() const {
  std::vector<std::string> unmapped;
  // Either grouping field empty is enough to count as unmapped.
  for (const auto& a : accounts_)
    if (a.grouping_category.empty() || a.grouping_code.empty()) unmapped.push_back(fmt::format("{} {}", a.no, a.name));
  return unmapped;
}

void ForEachVoucher(accounting::Accounting& acc, const Selection& selection,
                    const std::function<bool(const Voucher&)>& voucher) {
  // Texts and headers are read in full before the line walk, so each line's text and each
  // voucher's header is a map lookup.
  std::unordered_map<std::int64_t, std::string> texts;
  {
    Cursor c(acc, "tblTransTxt", "idxNo");
    c->SetBatchRead(true);
    for (c->First(); !c->Eof() && !c->IsEmpty(); c->CachedNext()) texts[c->AsInt("No")] = c->AsString("Text");
  }
  struct Header {
    int period;
    std::uint16_t date;
    std::optional<db::DateTime> added;
  };
  std::unordered_map<std::int64_t, Header> headers;
  {
    Cursor c(acc, "tblVoucher", "idxNo");
    c->SetBatchRead(true);
    for (c->First(); !c->Eof() && !c->IsEmpty(); c->CachedNext()) {
      std::optional<db::DateTime> added;
      if (const auto* t = std::get_if<db::DateTime>(&c->Get("DateAdded"))) added = *t;
      headers[c->AsInt("No")] = {static_cast<int>(c->AsInt("Period")), static_cast<std::uint16_t>(c->AsInt("Date")),
                                 added};
    }
  }

  Cursor c(acc, "tblTrans", "idxPeriod_VNo");
  // The range on the leading key of idxPeriod_VNo limits the walk to the selected periods.
  c->SetRange({db::Value(std::int64_t{selection.from_period})}, {db::Value(std::int64_t{selection.to_period})});
  c->SetBatchRead(true);
  Voucher current;
  bool open = false;
  // Sorts the lines by line number, stable so equal numbers keep their read order, then lets the
  // voucher header replace period, date and added time; a voucher with no header keeps the period
  // and date of its first line. Returns the callback's answer, and false ends the walk.
  const auto flush = [&]() -> bool {
    if (!open) return true;
    open = false;
    std::stable_sort(current.lines.begin(), current.lines.end(),
                     [](const Line& a, const Line& b) { return a.no < b.no; });
    if (const auto h = headers.find(current.no); h != headers.end()) {
      current.period = h->second.period;
      current.date = h->second.date;
      current.added = h->second.added;
    }
    return voucher(current);
  };
  static constexpr const char* kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
  for (c->First(); !c->Eof() && !c->IsEmpty(); c->CachedNext()) {
    const auto& r = c->record();
    const std::int64_t voucher_no = r.AsInt("VoucherNo");
    const int period = static_cast<int>(r.AsInt("Period"));
    // Lines arrive grouped by period and voucher number, so a change in either closes the current
    // voucher; one voucher number in two periods becomes two vouchers.
    if (open && (voucher_no != current.no || period != current.period)) {
      if (!flush()) return;
    }
    if (!open) {
      current = Voucher{};
      current.no = voucher_no;
      current.period = period;
      current.date = static_cast<std::uint16_t>(r.AsInt("Date"));
      open = true;
    }
    Line l;
    l.no = r.AsInt("No");
    l.account = r.AsInt("AccNo");
    for (int i = 0; i < 4; ++i)
      if (!r.IsNull(kDimFields[i])) l.dims[i] = r.AsInt(kDimFields[i]);
    l.date = static_cast<std::uint16_t>(r.AsInt("Date"));
    l.period = period;
    if (const auto t = texts.find(r.AsInt("TextNo")); t != texts.end()) l.text = t->second;
    l.amount = r.AsFloat("Sum");
    l.debit = (r.AsInt("Options") & kDebitBit) != 0;
    // Only the low byte of CurrCode is kept, the currency byte described on Line.
    l.currency = static_cast<int>(r.AsInt("CurrCode") & 0xFF);
    current.lines.push_back(std::move(l));
  }
  // Hands over the last voucher, or does nothing when no line was read; its result has nothing
  // left to stop.
  flush();
}

std::string IsoDate(int year, std::uint16_t day_month) {
  // High byte is the month, low byte the day: 3*256+15 gives YYYY-03-15. A month outside 1..12, as
  // for period 13, gives December 31, and day 0 becomes 1.
  int month = day_month >> 8, day = day_month & 0xFF;
  if (month >= 13 || month < 1) month = 12, day = 31;
  if (day < 1) day = 1;
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

}  // namespace qv::exports
