/*
 * Builds and prints the accumulated export report. BuildExportTable sums the filtered transaction
 * lines into one row per account export code and dimension combination, keeping both a base and a
 * foreign amount. The report prints those rows, except the group named as the one accumulated
 * against. The printed movements are subtracted into total_. The summary shows that group's name
 * beside the total, so the printed lines and the total balance out.
 */
#include "export_groups_report.h"

#include <map>
#include <tuple>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "figure_columns.h"
#include "report_layout.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

// A line with this option bit counts as a debit and keeps its sum positive. Any other line is
// counted as a negative credit.
constexpr int kDebitBit = 128;
// Progress is stepped every 10 lines rather than on every line.
constexpr long long kLinesPerStep = 10;

// idxExport: the code without regard to case, then the dimensions (an empty one like 0, before it).
using ExportKey = std::tuple<std::string, std::array<std::pair<std::int64_t, bool>, recalc::kFilterLists>>;

ExportKey KeyOf(const std::string& code, const recalc::DimValues& dims) {
  std::array<std::pair<std::int64_t, bool>, recalc::kFilterLists> parts{};
  // Each dimension becomes (value or 0, present). An empty dimension therefore sorts beside 0, but
  // before a present 0, since false sorts before true.
  for (int k = 0; k < recalc::kFilterLists; ++k) parts[k] = {dims[k].value_or(0), dims[k].has_value()};
  // Upper-casing makes codes differing only in case share one row. The row keeps the spelling of
  // the last line added to it.
  return {text::Upper(code), parts};
}

struct Column {
  const char* name;
  const char* title;
  double x, width;
  Align align;
};
// Dimension k is written to kColumns[k + 1], so the dimension columns must follow Group directly
// and in filter-list order.
constexpr Column kColumns[] = {
    {"lblGroup", "Group", 0, 25, Align::Left},      {"lblDept", "Dept.", 26, 25, Align::Right},
    {"lblDim1", "Project", 52, 25, Align::Right},   {"lblDim2", "Prod. type", 78, 25, Align::Right},
    {"lblDim3", "Campaign", 104, 25, Align::Right}, {"lblMovement", "Movement", 150, 40, Align::Right}};

class ExportGroupsReport {
 public:
  ExportGroupsReport(accounting::Accounting& acc, std::vector<ExportRow> rows, const ExportGroupsOptions& options)
      : acc_(acc), rows_(std::move(rows)), data_(rows_.size()), against_(options.accumulate_against) {
    Build(options);
  }

  report::ReportDefinition def;

 private:
  void Build(const ExportGroupsOptions& options);

  accounting::Accounting& acc_;
  std::vector<ExportRow> rows_;
  RowData data_;
  std::string against_;
  int row_ = 0;
  double total_ = 0;
};

void ExportGroupsReport::Build(const ExportGroupsOptions& options) {
  SetReportPage(def, acc_);
  def.title = "Export groups";
  def.master = &data_;
  const double width = def.PrintableWidth();
  ReportHeadings top = options.headings;
  // The creation text and the page number move from the heading into the page footer built below.
  top.created.clear();
  top.page_word.clear();
  def.page_header = HeadingBand(top, width);
  def.page_header->Item("lblPage").enabled = false;
  Band footer(BandKind::PageFooter, 5);
  footer.AddLabel("lblCreated", 0, width - 30, Align::Left, options.headings.created).font_size = 7;
  footer.AddPageNumber("lblPage", width - 30, 30).caption = options.headings.page_word;
  def.page_footer = std::move(footer);
  // Each print starts with the stripe counter and the total at zero.
  def.before_print = [this] {
    row_ = 0;
    total_ = 0;
  };

  Band titles(BandKind::ColumnHeader, 6);
  for (const auto& c : kColumns) titles.AddLabel(c.name, c.x, c.width, c.align, c.title);
  Embolden(titles);
  titles.frame_bottom = true;
  def.column_header = std::move(titles);

  Band detail(BandKind::Detail, 4.5);
  for (const auto& c : kColumns) detail.AddLabel(c.name, c.x, c.width, c.align);
  for (const char* bold : {"lblGroup", "lblDim1", "lblMovement"}) detail.Item(bold).bold = true;
  const report::Rgb stripe = StripeColour(acc_);
  const bool foreign = acc_.display_currency().DisplayCurrency() != 0;
  detail.before_print = [this, stripe, foreign](Band& band, bool& print) {
    const ExportRow& row = rows_[data_.pos()];
    // Rows of the accumulated-against group are neither printed nor added to the total.
    if (row.group == against_) {
      print = false;
      return;
    }
    // row_ counts printed lines only, so the stripes alternate over the visible lines.
    band.colour = row_++ % 2 == 0 ? report::kWhite : stripe;
    band.Item("lblGroup").caption = row.group;
    for (int k = 0; k < recalc::kFilterLists; ++k)
      band.Item(kColumns[k + 1].name).caption =
          row.dims[k] ? acc_.codes().NumberToKeyText(recalc::kFirstFilterLevel + k, *row.dims[k]) : "";
    const double movement = foreign ? row.for_sum : row.sum;
    SetAmount(acc_, band.Item("lblMovement"), movement);
    // total_ is minus the printed movements: movements of 100 and -30 leave -70 beside the against
    // group's name.
    total_ -= movement;
  };
  def.detail = std::move(detail);

  Band summary(BandKind::Summary, 7);
  summary.AddLabel("lblAgainst", 0, 25, Align::Left, against_);
  summary.AddLabel("lblCaption", 104, 45, Align::Right, "Accumulated total:");
  summary.AddLabel("lblTotal", 150, 40, Align::Right);
  Embolden(summary);
  summary.frame_top = true;
  summary.before_print = [this](Band& band, bool&) { SetAmount(acc_, band.Item("lblTotal"), total_); };
  def.summary = std::move(summary);
}

}  // namespace

std::vector<ExportRow> BuildExportTable(accounting::Accounting& acc, const recalc::ReportTables& tables,
                                        const recalc::ReportFilter& filter) {
  const auto& lines = tables.transactions.lines();
  auto& progress = acc.progress();
  progress.Start("Building accumulated export report...", static_cast<long long>(lines.size()));
  const auto& rates = acc.display_currency().rate_list();
  // The low byte of a line's currency code is compared with this. A code of 0 is the base
  // currency, and its foreign amount comes from the rate list at the line's date. A matching code
  // means the sum is already foreign, so the swap moves it to foreign and leaves amount 0. Any
  // other code leaves foreign at 0.
  const std::int64_t foreign_code = acc.state.updated_currency + 1;
  std::map<ExportKey, ExportRow> table;
  long long done = 0;
  for (const auto& line : lines) {
    if (++done % kLinesPerStep == 0) progress.Step(done, "Processing");
    const auto acc_no = line.AccNo();
    // Lines without an account, with account 0, or rejected by the report filter are left out.
    if (!acc_no || *acc_no == 0 || !recalc::AcceptsLine(filter, 0, line)) continue;
    const db::Record* account = tables.accounts.Find(*acc_no);
    if (!account) {
      // A line whose account is missing is reported and skipped, so it adds to no group.
      acc.messages().Information(fmt::format("Account {} not found!!", *acc_no));
      continue;
    }
    // Signs and currencies as the recalculation counts them.
    double amount = line.options & kDebitBit ? line.sum : -line.sum;
    double foreign = 0;
    const std::int64_t code = line.curr_code & 0xFF;
    if (code == 0) foreign = amount * accounting::RateFromList(rates, line.date);
    else if (code == foreign_code) std::swap(amount, foreign);
    const std::string group = account->AsString("ExportCodeStr");
    // The map orders rows by upper-cased code and then by dimensions, which is the order they are
    // returned in.
    auto& row = table[KeyOf(group, line.Dims())];
    row.group = group;
    row.dims = line.Dims();
    row.sum += amount;
    row.for_sum += foreign;
  }
  progress.Finish();
  std::vector<ExportRow> rows;
  rows.reserve(table.size());
  for (auto& [key, row] : table) rows.push_back(std::move(row));
  return rows;
}

std::unique_ptr<report::PageSource> MakeExportGroupsReport(accounting::Accounting& acc, std::vector<ExportRow> rows,
                                                           const ExportGroupsOptions& options) {
  // The generator shares ownership of the report object, because the band lambdas capture `this`.
  auto report = std::make_shared<ExportGroupsReport>(acc, std::move(rows), options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

}  // namespace qv::reports
