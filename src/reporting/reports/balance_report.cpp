/*
 * Builds the band-report definition for the balance list from ledger rows that were read
 * beforehand. A RowData counter over the rows is the master, so the detail band's before_print
 * picks the current row by data_.pos(). It fills the number, name and four amounts, and adds each
 * present amount to totals_. The column titles and the meaning of the four columns change with
 * budget mode. The summary band prints the totals and the count. The report-level before_print
 * clears them, so each print starts from zero.
 */
#include "balance_report.h"

#include <array>

#include "figure_columns.h"
#include "report_layout.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

constexpr double kNumberX = 0, kNumberWidth = 18;
constexpr double kNameX = 19, kNameWidth = 60;
// The four amount columns are 26 mm wide and start 28 mm apart. The title, detail and summary
// bands use the same label names and positions, so each amount lines up under its title.
constexpr std::array<double, 4> kColumnX = {80, 108, 136, 164};
constexpr double kColumnWidth = 26;
const char* const kColumnNames[] = {"lblCol1", "lblCol2", "lblCol3", "lblCol4"};

class BalanceList {
 public:
  BalanceList(accounting::Accounting& acc, std::vector<LedgerRow> rows, const BalanceListOptions& options)
      : acc_(acc), rows_(std::move(rows)), data_(rows_.size()), budget_mode_(options.budget_mode) {
    Build(options);
  }

  report::ReportDefinition def;

 private:
  void Build(const BalanceListOptions& options);
  // The four columns of a row; the fourth is absent in budget mode.
  std::array<std::optional<double>, 4> Columns(const LedgerRow& row) const {
    const auto& f = row.figures;
    // With closing 800 and budget 1000, the columns read 800, 1000 and 200. The empty fourth
    // column is cleared on each line.
    if (budget_mode_) return {f.closing, f.budget, f.budget - f.closing, std::nullopt};
    return {f.opening, f.debit, f.Credit(), f.closing};
  }
  void AddColumns(Band& band) const {
    for (int c = 0; c < 4; ++c) band.AddLabel(kColumnNames[c], kColumnX[c], kColumnWidth, Align::Right);
  }

  accounting::Accounting& acc_;
  std::vector<LedgerRow> rows_;
  RowData data_;
  bool budget_mode_;
  std::array<double, 4> totals_{};
  int count_ = 0;
};

void BalanceList::Build(const BalanceListOptions& options) {
  SetReportPage(def, acc_);
  def.title = "Balance list";
  def.master = &data_;
  def.page_header = HeadingBand(options.headings, def.PrintableWidth());
  // Without this reset, a second print of the same definition would add onto the previous totals
  // and count.
  def.before_print = [this] {
    totals_ = {};
    count_ = 0;
  };

  Band titles(BandKind::ColumnHeader, 6);
  titles.AddLabel("lblNumber", kNumberX, kNumberWidth, Align::Left, "Number");
  titles.AddLabel("lblName", kNameX, kNameWidth, Align::Left, "Name");
  const std::array<const char*, 4> normal = {"Opening balance", "Debit", "Credit", "Closing balance"};
  const std::array<const char*, 4> budget = {"Accounts", "Budget", "Budget-Accounts", ""};
  for (int c = 0; c < 4; ++c)
    titles.AddLabel(kColumnNames[c], kColumnX[c], kColumnWidth, Align::Right, budget_mode_ ? budget[c] : normal[c]);
  Embolden(titles);
  titles.frame_bottom = true;
  def.column_header = std::move(titles);

  Band detail(BandKind::Detail, 4.5);
  detail.AddLabel("lblNumber", kNumberX, kNumberWidth);
  detail.AddLabel("lblName", kNameX, kNameWidth);
  AddColumns(detail);
  const report::Rgb stripe = StripeColour(acc_);
  detail.before_print = [this, stripe](Band& band, bool&) {
    const LedgerRow& row = rows_[data_.pos()];
    band.Item("lblNumber").caption = row.key_text;
    band.Item("lblName").caption = row.name;
    const auto columns = Columns(row);
    for (int c = 0; c < 4; ++c) {
      auto& item = band.Item(kColumnNames[c]);
      if (!columns[c]) {
        ClearItem(item);
        continue;
      }
      SetAmount(acc_, item, *columns[c]);
      totals_[c] += *columns[c];
    }
    band.colour = count_++ % 2 == 0 ? report::kWhite : stripe;
  };
  def.detail = std::move(detail);

  Band summary(BandKind::Summary, 10);
  summary.AddLabel("lblTotals", kNumberX, 60, Align::Left, "Accumulated totals");
  summary.AddLabel("lblCount", kNumberX, 60).y = 5;
  AddColumns(summary);
  Embolden(summary);
  summary.before_print = [this](Band& band, bool&) {
    band.Item("lblCount").caption = std::to_string(count_) + " account(s) printed";
    for (int c = 0; c < 4; ++c) {
      auto& item = band.Item(kColumnNames[c]);
      // In budget mode the fourth total is never added to, so it is cleared rather than printed as
      // zero.
      if (budget_mode_ && c == 3) ClearItem(item);
      else SetAmount(acc_, item, totals_[c]);
    }
  };
  def.summary = std::move(summary);
}

}  // namespace

std::unique_ptr<report::PageSource> MakeBalanceList(accounting::Accounting& acc, std::vector<LedgerRow> rows,
                                                    const BalanceListOptions& options) {
  // The generator keeps a shared owner of the BalanceList, because every band lambda captures
  // `this`.
  auto report = std::make_shared<BalanceList>(acc, std::move(rows), options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

}  // namespace qv::reports
