/*
 * Produces the budget-item list. The constructor reads every matching budget item of the account
 * range into memory, and Build lays out bands that walk those records through a RowData counter.
 * Items are grouped by account number. The group header looks up the account's CalcedBudget, which
 * each detail line divides by to get its percentage. The footer adds the account total to the
 * grand total, which the summary prints along with the item count. The summary and, without items,
 * the page and column headers are all suppressed when nothing was read.
 */
#include "budget_items_report.h"

#include <cmath>
#include <vector>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "figure_columns.h"
#include "report_layout.h"
#include "views/view_filters.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

// These bounds make the range cover every dimension value of each account. Each key has the
// account in front of four dimension parts.
constexpr std::int64_t kLowestDim = -99999;
constexpr std::int64_t kHighestDim = 99999999;

struct DimColumn {
  const char* field;
  const char* component;
  const char* label;
  double x, width;
};
// In the order of the column titles: department, "Project name" (Dim1),
// "Sum", Dim2, Dim3, "%". A budget item has one signed amount, so there is
// no credit column.
constexpr DimColumn kDims[] = {{"DeptNo", "tblDept", "lblDept", 0, 33},
                               {"Dim1No", "tblDim1", "lblDim1", 34, 33},
                               {"Dim2No", "tblDim2", "lblDim2", 121, 27},
                               {"Dim3No", "tblDim3", "lblDim3", 150, 26}};
// Sum sits at 68–91 mm, between Dim1 and Dim2, matching the order of the titles rather than of
// kDims.
constexpr double kSumX = 68, kAmountWidth = 23;
constexpr double kShareX = 178, kShareWidth = 12;

class BudgetItemsReport {
 public:
  BudgetItemsReport(accounting::Accounting& acc, const BudgetItemsOptions& options) : acc_(acc) {
    cursor_ = acc.codes().Cursor("tblBudgetD", "idxAllDims");
    auto& cursor = cursor_;
    cursor->SetRange({db::Value(options.from_account), db::Value(kLowestDim), db::Value(kLowestDim),
                      db::Value(kLowestDim), db::Value(kLowestDim)},
                     {db::Value(options.to_account), db::Value(kHighestDim), db::Value(kHighestDim),
                      db::Value(kHighestDim), db::Value(kHighestDim)});
    cursor->SetFilter(accounting::FilterBudgetItems(options.view));
    cursor->SetFiltered(true);
    // All records are copied up front. They still refer to the cursor's table definition, which is
    // why cursor_ is kept as a member.
    for (cursor->First(); !cursor->Eof(); cursor->Next()) items_.push_back(cursor->record());
    data_.set_count(items_.size());
    Build(options);
  }

  report::ReportDefinition def;

 private:
  const db::Record& Item() const { return items_[data_.pos()]; }
  void Build(const BudgetItemsOptions& options);

  accounting::Accounting& acc_;
  // The items read; they refer to their cursor's table definition.
  std::unique_ptr<db::Table> cursor_;
  std::vector<db::Record> items_;
  RowData data_;
  int count_ = 0;
  int stripe_ = 0;
  double account_total_ = 0;
  double grand_total_ = 0;
  double account_budget_ = 0;
};

void BudgetItemsReport::Build(const BudgetItemsOptions& options) {
  SetReportPage(def, acc_);
  def.title = "Budget items";
  def.master = &data_;
  ReportHeadings headings = options.headings;
  // The information line names the display currency, because amounts are printed in it.
  headings.info += "  (Currency = " + acc_.display_currency().DisplayCurrencyCode() + ")";
  def.page_header = HeadingBand(headings, def.PrintableWidth());
  // Only the report-wide figures reset here. Each account's total and stripe counter reset in the
  // group header.
  def.before_print = [this] {
    count_ = 0;
    grand_total_ = 0;
  };

  const int language = acc_.state.acc_lang;
  Band titles(BandKind::ColumnHeader, 6);
  // The titles of the department, Dim2 and Dim3 columns are the captions of levels 2, 4 and 5, in
  // the accounting's language.
  titles.AddLabel("lblDept", kDims[0].x, kDims[0].width, Align::Left, acc_.codes().LevelCaption(language, 2));
  titles.AddLabel("lblDim1", kDims[1].x, kDims[1].width, Align::Left, "Project name");
  titles.AddLabel("lblSum", kSumX, kAmountWidth, Align::Right, "Sum");
  titles.AddLabel("lblDim2", kDims[2].x, kDims[2].width, Align::Left, acc_.codes().LevelCaption(language, 4));
  titles.AddLabel("lblDim3", kDims[3].x, kDims[3].width, Align::Left, acc_.codes().LevelCaption(language, 5));
  titles.AddLabel("lblShare", kShareX, kShareWidth, Align::Right, "%");
  Embolden(titles);
  titles.frame_bottom = true;
  def.column_header = std::move(titles);
  if (items_.empty()) {
    // Nothing prints without items, headings included.
    def.page_header->before_print = [](Band&, bool& print) { print = false; };
    def.column_header->before_print = [](Band&, bool& print) { print = false; };
  }

  report::Group account;
  // The range keeps one account's items adjacent, so a new group starts exactly when the account
  // number changes.
  account.expression = [this] { return std::to_string(Item().AsInt("AccNo")); };
  account.header = Band(BandKind::GroupHeader, 6);
  account.header.AddLabel("lblAccount", 0, 120).bold = true;
  account.header.before_print = [this](Band& band, bool&) {
    const std::int64_t no = Item().AsInt("AccNo");
    band.Item("lblAccount").caption = acc_.codes().KeyAndName("tblAccount", no);
    const auto record = acc_.codes().FindByNo("tblAccount", no);
    // If the account is not found, the budget counts as 0 and every share in this group shows
    // "**".
    account_budget_ = record ? record->AsFloat("CalcedBudget") : 0.0;
    account_total_ = 0;
    // Restarting the stripe makes the first line of each account white.
    stripe_ = 0;
  };
  account.footer = Band(BandKind::GroupFooter, 6);
  account.footer->AddLabel("lblCaption", kDims[1].x, 34, Align::Left, "Total this account");
  account.footer->AddLabel("lblTotal", kSumX, kAmountWidth, Align::Right);
  Embolden(*account.footer);
  account.footer->frame_top = true;
  account.footer->before_print = [this](Band& band, bool&) {
    SetAmount(acc_, band.Item("lblTotal"), account_total_);
    // The grand total is built only from account footers, so it equals the sum of the printed
    // account totals.
    grand_total_ += account_total_;
  };
  def.groups.push_back(std::move(account));

  Band detail(BandKind::Detail, 4.5);
  for (const auto& d : kDims) detail.AddLabel(d.label, d.x, d.width);
  detail.AddLabel("lblSum", kSumX, kAmountWidth, Align::Right);
  detail.AddLabel("lblShare", kShareX, kShareWidth, Align::Right);
  const report::Rgb stripe = StripeColour(acc_);
  detail.before_print = [this, stripe](Band& band, bool&) {
    const db::Record& item = Item();
    for (const auto& d : kDims)
      band.Item(d.label).caption = acc_.codes().LUDimName(d.component, item.IsNull(d.field) ? 0 : item.AsInt(d.field),
                                                          item.IsNull(d.field), true);
    // The amount comes from the current budget's own field: with current_budget 3 it reads "Bud3".
    const double amount = item.AsFloat("Bud" + std::to_string(acc_.state.current_budget));
    SetAmount(acc_, band.Item("lblSum"), amount);
    auto& share = band.Item("lblShare");
    if (account_budget_ == 0) {
      SetFigure(share, "**", std::nullopt);
    } else {
      // The share is rounded to whole percent: 250 of 1000 gives 25, and 1 of 3 gives 33.
      const double percent = std::round(amount / account_budget_ * 100);
      SetFigure(share, std::to_string(static_cast<long long>(percent)), percent);
    }
    account_total_ += amount;
    ++count_;
    band.colour = stripe_++ % 2 == 0 ? report::kWhite : stripe;
  };
  def.detail = std::move(detail);

  Band summary(BandKind::Summary, 7);
  summary.AddLabel("lblCount", 0, 60);
  summary.AddLabel("lblTotal", kSumX, kAmountWidth, Align::Right);
  Embolden(summary);
  summary.before_print = [this](Band& band, bool& print) {
    // The summary prints only when at least one detail line has printed.
    print = count_ > 0;
    band.Item("lblCount").caption = std::to_string(count_) + " budget item(s) printed";
    SetAmount(acc_, band.Item("lblTotal"), grand_total_);
  };
  def.summary = std::move(summary);
}

}  // namespace

std::unique_ptr<report::PageSource> MakeBudgetItemsReport(accounting::Accounting& acc,
                                                          const BudgetItemsOptions& options) {
  // The generator shares ownership of the report object, because the band lambdas use its members
  // and cursor.
  auto report = std::make_shared<BudgetItemsReport>(acc, options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

}  // namespace qv::reports
