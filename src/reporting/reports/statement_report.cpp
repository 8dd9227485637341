/*
 * Builds the statement and general-ledger band report. Its lines come from the stored transaction
 * table, read by a level's key index within the number and period ranges, or from the filtered
 * memory lines, which are sorted here. When there are no lines but an opening balance, a one-row
 * data set stands in. Record and period groups print the record heading, the opening and period
 * balances and the closing footer. The detail band keeps the running balance and totals in
 * RunState, which every run clears first and which relies on bands printing in order: record
 * header, period header, details, record footer, summary.
 */
#include "statement_report.h"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "ledger_balances.h"
#include "report_layout.h"
#include "transaction_data.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

struct KeyIndex {
  const char* field;
  const char* index;
};

// Levels 0 and 1 share the account key, since debtors and creditors are negative account numbers;
// levels outside 0..5 are clamped, so 7 reads the Dim3 key.
KeyIndex KeyOfLevel(int level) {
  static constexpr KeyIndex kKeys[] = {{"AccNo", "idxAccNo_Per"},   {"AccNo", "idxAccNo_Per"},
                                       {"DeptNo", "idxDeptNo_Per"}, {"Dim1No", "idxDim1No_Per"},
                                       {"Dim2No", "idxDim2No_Per"}, {"Dim3No", "idxDim3No_Per"}};
  return kKeys[std::clamp(level, 0, 5)];
}

// The running state of one report run, reset when the report starts.
struct RunState {
  // The current record's opening balance plus the signed amounts of its lines printed so far.
  double balance = 0;
  int record_count = 0;
  int total_count = 0;
  // The debit and credit columns as shown, of the current record and of all.
  double record_debit = 0, record_credit = 0;
  double total_debit = 0, total_credit = 0;
  // Lines printed in the current period, for the alternating colour.
  int stripe = 0;
  // True until the record's first period header has loaded the opening balance.
  bool first = true;
  bool closing = false;
  // Period of the last line printed, named by the closing balance label.
  int last_period = 1;
  std::int64_t number = 0;  // the current record
};

class StatementReport {
 public:
  StatementReport(accounting::Accounting& acc, const StatementOptions& options) : acc_(acc), options_(options) {
    // Ordering the ends lets debtor/creditor numbers come either way round: -10 and -20 become lo
    // -20 and hi -10.
    const std::int64_t lo = std::min(options.from_no, options.to_no);
    const std::int64_t hi = std::max(options.from_no, options.to_no);
    if (options.filtered) {
      data_ = std::make_unique<TransactionData>(acc, options.filtered->transactions.lines(), FilteredLines(lo, hi));
    } else {
      const auto key = KeyOfLevel(options.level);
      auto cursor = acc.codes().Cursor("tblTrans", key.index);
      // The range covers the index's number field; the periods are filtered separately.
      cursor->SetRange({db::Value(lo)}, {db::Value(hi)});
      FilterPeriods(*cursor, options.from_period, options.to_period);
      data_ = std::make_unique<TransactionData>(acc, std::move(cursor));
    }
    key_field_ = KeyOfLevel(options.level).field;
    data_->First();
    no_lines_ = data_->Eof();
    if (no_lines_) {
      // Without lines the record's opening balance still prints once, when there is one.
      if (OpeningOf(options.from_no).value_or(0.0) != 0.0) data_ = nullptr;
    }
    Build();
  }

  report::ReportDefinition def;

 private:
  void Build();
  // A null data_ marks the one-row case, in which CurrentNumber and CurrentPeriod fall back to
  // from_no and from_period.
  bool SingleRecord() const { return data_ == nullptr; }
  std::int64_t CurrentNumber() const { return SingleRecord() ? options_.from_no : data_->record().AsInt(key_field_); }
  int CurrentPeriod() const {
    return SingleRecord() ? options_.from_period : static_cast<int>(data_->record().AsInt("Period"));
  }
  std::string NumberText(std::int64_t number) const {
    // At level 0 a negative number is a debtor or creditor, so its key text uses level 1.
    return acc_.codes().NumberToKeyText(options_.level == 0 && number < 0 ? 1 : options_.level, number);
  }
  // Under a filter, the opening balance comes from the filtered account table instead of the
  // stored ledger.
  std::optional<double> OpeningOf(std::int64_t number) const {
    return OpeningBalanceOf(acc_, options_.level, number, options_.from_period,
                            options_.filtered ? &options_.filtered->accounts : nullptr);
  }
  // Positions of the memory lines that pass the filter and the ranges, in
  // the order of the report table's key, period and voucher number.
  std::vector<std::uint32_t> FilteredLines(std::int64_t lo, std::int64_t hi) const;
  Band ColumnTitles() const;
  void SetTotal(report::PrintItem& item, double total) const {
    item.caption = acc_.display_currency().FormatAmount(total);
    item.value = total;
  }
  Band BalanceBand(const char* name) const;

  accounting::Accounting& acc_;
  StatementOptions options_;
  const char* key_field_ = "AccNo";
  std::unique_ptr<TransactionData> data_;
  // Stands in for the lines when there are none but an opening balance.
  class OneRecord : public report::DataSet {
   public:
    void First() override { eof_ = false; }
    void Next() override { eof_ = true; }
    bool Eof() const override { return eof_; }
    std::string Text(std::string_view) override { return ""; }

   private:
    // Empty until First; First then gives exactly one row, which Next ends.
    bool eof_ = true;
  } one_record_;
  bool no_lines_ = false;
  RunState state_;
};

std::vector<std::uint32_t> StatementReport::FilteredLines(std::int64_t lo, std::int64_t hi) const {
  recalc::ReportFilter filter;
  filter.dims = options_.dims;
  filter.from_period = options_.from_period;
  filter.to_period = options_.to_period;
  filter.from_no = lo;
  filter.to_no = hi;
  const int level = options_.level;
  const auto& lines = options_.filtered->transactions.lines();
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < lines.size(); ++i)
    if (recalc::AcceptsLine(filter, level, lines[i])) order.push_back(i);
  // The memory table is usually already in account order; a stable sort keeps
  // equal keys in stored order either way.
  auto key = [&](std::uint32_t i) {
    const auto& l = lines[i];
    // A line with no key at this level sorts as number 0.
    return std::make_tuple(l.KeyOf(level).value_or(0), l.period, l.voucher_no);
  };
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  return order;
}

Band StatementReport::ColumnTitles() const {
  Band band(BandKind::ColumnHeader, 6);
  band.AddLabel("lblVoucherNo", 0, 18, Align::Left, "Vouch. no:");
  band.AddLabel("lblDate", 19, 20, Align::Left, "Date");
  band.AddLabel("lblPeriod", 40, 8, Align::Right, "Per.");
  band.AddLabel("lblText", 50, 76, Align::Left, "Text");
  band.AddLabel("lblDebet", 128, 30, Align::Right, "Debit");
  band.AddLabel("lblCredit", 160, 30, Align::Right, "Credit");
  for (auto& item : band.items) item.bold = true;
  band.frame_bottom = true;
  return band;
}

Band StatementReport::BalanceBand(const char* name) const {
  Band band(BandKind::GroupHeader, 5.5);
  auto& label = band.AddLabel(name, 19, 72);
  label.bold = true;
  band.AddLabel("lblAccount", 92, 34, Align::Right);
  band.AddLabel("lblDebit", 128, 30, Align::Right).bold = true;
  band.AddLabel("lblCredit", 160, 30, Align::Right).bold = true;
  return band;
}

void StatementReport::Build() {
  SetReportPage(def, acc_);
  def.title = options_.general_ledger ? "General ledger" : "Account statement";
  // In the one-row case the record and period groups each print once, taking their number and
  // period from the options.
  def.master = SingleRecord() ? static_cast<report::DataSet*>(&one_record_) : data_.get();
  def.page_header = HeadingBand(options_.headings, def.PrintableWidth());
  def.column_header = ColumnTitles();
  def.before_print = [this] { state_ = RunState{}; };

  const int year = acc_.state.year;
  const bool ledger = options_.general_ledger;

  report::Group record;
  // The constant key in the one-row case puts its single row in one record group.
  record.expression = [this] { return SingleRecord() ? std::string() : std::to_string(CurrentNumber()); };
  // A statement starts each record on a new page, while the general ledger runs them on.
  record.new_page = !ledger;
  record.header = Band(BandKind::GroupHeader, 6.5);
  record.header.AddLabel("lblCurrent", 0, 25, Align::Left, "Current item:").bold = true;
  record.header.AddLabel("lblItem", 25, 165).bold = true;
  record.header.before_print = [this](Band& band, bool&) {
    // Only the per-record figures are cleared; the totals over all records carry on.
    state_.record_count = 0;
    state_.record_debit = state_.record_credit = 0;
    state_.balance = 0;
    state_.first = true;
    state_.closing = false;
    state_.number = CurrentNumber();
    std::string name = acc_.codes().KeyAndName(
        LedgerComponent(options_.level == 0 && state_.number < 0 ? 1 : options_.level), state_.number);
    band.Item("lblItem").caption = name.empty() ? "[Unknown]" : name;
  };

  record.footer = BalanceBand("lblLastBalance");
  record.footer->height = 10;
  record.footer->AddLabel("lblCount", 19, 72).y = 5;
  // The record's totals of the debit and credit columns, on the count's line.
  record.footer->AddLabel("lblTotal", 92, 34, Align::Right, "Total").y = 5;
  record.footer->AddLabel("lblDebitTotal", 128, 30, Align::Right).y = 5;
  record.footer->AddLabel("lblCreditTotal", 160, 30, Align::Right).y = 5;
  record.footer->before_print = [this, year, ledger](Band& band, bool& print) {
    state_.closing = true;
    if (SingleRecord()) {
      // The one-row case shows only the opening balance, with no footer.
      print = false;
      return;
    }
    // With closing set, the label names the end of the last printed line's period.
    band.Item("lblLastBalance").caption = BalanceLabel(state_.last_period, year, false, true);
    band.Item("lblAccount").caption = "(Account: " + NumberText(state_.number) + ")";
    band.Item("lblCount").caption = std::to_string(state_.record_count) + " transaction(s) printed";
    band.frame_bottom = ledger;
    SetBalanceLabels(acc_, band, state_.balance);
    SetTotal(band.Item("lblDebitTotal"), state_.record_debit);
    SetTotal(band.Item("lblCreditTotal"), state_.record_credit);
  };

  report::Group period;
  period.expression = [this] { return std::to_string(CurrentPeriod()); };
  period.header = BalanceBand("lblBalance");
  period.header.before_print = [this, year, ledger](Band& band, bool& print) {
    // The general ledger prints only each record's first period header, the opening balance; the
    // statement also prints the balance at every period change.
    if (!state_.first && ledger) {
      print = false;
      return;
    }
    const int p = CurrentPeriod();
    band.Item("lblBalance").caption = BalanceLabel(p, year, state_.first, false);
    auto& account = band.Item("lblAccount");
    account.enabled = !state_.first;
    account.caption = "(Account: " + NumberText(state_.number) + ")";
    if (state_.first) {
      // Loaded before the record's first detail line so that line amounts add to it; a missing
      // balance counts as 0.
      state_.balance = OpeningOf(state_.number).value_or(0.0);
      state_.first = false;
    }
    // The stripe restarts in each period, so each period's first line is white.
    state_.stripe = 0;
    SetBalanceLabels(acc_, band, state_.balance);
  };
  def.groups.push_back(std::move(record));
  def.groups.push_back(std::move(period));

  Band detail(BandKind::Detail, 4.5);
  detail.AddData("VoucherNo", "VoucherNo", 0, 18);
  detail.AddData("Date", "Date", 19, 20);
  detail.AddData("Period", "Period", 40, 8, Align::Right);
  detail.AddData("_Text", "_Text", 50, 76).clip = true;
  detail.AddData("_Debit", "_Debit", 128, 30, Align::Right);
  detail.AddData("_Credit", "_Credit", 160, 30, Align::Right);
  const report::Rgb stripe = StripeColour(acc_);
  detail.before_print = [this, stripe](Band& band, bool& print) {
    if (SingleRecord()) {
      print = false;
      return;
    }
    // The balance follows the signed amount, while the column totals add the shown debit and
    // credit values, with missing ones counted as 0.
    state_.balance += data_->SignedAmount();
    ++state_.record_count;
    ++state_.total_count;
    const double debit = data_->Number("_Debit").value_or(0.0), credit = data_->Number("_Credit").value_or(0.0);
    state_.record_debit += debit;
    state_.record_credit += credit;
    state_.total_debit += debit;
    state_.total_credit += credit;
    state_.last_period = CurrentPeriod();
    band.colour = state_.stripe++ % 2 == 0 ? report::kWhite : stripe;
  };
  def.detail = std::move(detail);

  Band summary(BandKind::Summary, 7);
  summary.AddLabel("lblTotal", 0, 120).bold = true;
  summary.AddLabel("lblDebitTotal", 128, 30, Align::Right).bold = true;
  summary.AddLabel("lblCreditTotal", 160, 30, Align::Right).bold = true;
  summary.before_print = [this](Band& band, bool& print) {
    // Suppressed when no line printed, which includes the one-row case.
    print = state_.total_count > 0;
    band.Item("lblTotal").caption = "Total number of transactions: " + std::to_string(state_.total_count);
    SetTotal(band.Item("lblDebitTotal"), state_.total_debit);
    SetTotal(band.Item("lblCreditTotal"), state_.total_credit);
  };
  def.summary = std::move(summary);
}

}  // namespace

std::string BalanceLabel(int period, int year, bool first, bool closing) {
  if (first && period == 1) return fmt::format("Balance pr. End of closing period {}", year - 1);
  // Before a period's lines the balance is that at the end of the previous month, and when closing
  // it is at the end of the period itself. For example, period 4 not closing uses DaysInMonth(3,
  // year) and PeriodName(3); period 1 always uses month 1.
  int m = closing ? period : period - 1;
  if (period == 1) m = 1;
  // The closing period has no calendar end, so it gets its own text.
  if (m == accounting::kClosingPeriod) return "Balance pr. End of closing period";
  return fmt::format("Balance pr. {}. {} {}", DaysInMonth(m, year), accounting::PeriodName(m), year);
}

std::unique_ptr<report::PageSource> MakeStatementReport(accounting::Accounting& acc, const StatementOptions& options) {
  // The callbacks capture this report object, so it is made shared and passed along with def.
  auto report = std::make_shared<StatementReport>(acc, options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

}  // namespace qv::reports
