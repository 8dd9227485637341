/*
 * Builds the voucher report and the single-voucher hardcopy over lines of tblTrans in idxNo order.
 * The lines are grouped by voucher number. Each group header checks that the previous voucher
 * balanced, resets the per-voucher sums and stamps the voucher record. Each detail line adds its
 * amounts into the shared RunState, and the summary prints the count and totals. The Make
 * functions turn a prepared request into the options for either form.
 */
#include "voucher_report.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "report_layout.h"
#include "reports/report_request.h"
#include "transaction_data.h"
#include "vouchers/currency.h"
#include "vouchers/voucher_checks.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

// Columns of a line: line number, account, four dimensions, text, debit, credit.
struct Column {
  const char* field;
  double x, width;
  Align align;
};
// Each field names both the data item and, with "lbl" prefixed, its title label; the order matches
// LineColumnCaptions.
constexpr Column kColumns[] = {
    {"No", 0, 12, Align::Left},           {"_AccNo", 13, 13.5, Align::Left},    {"_DeptCode", 27, 14.5, Align::Left},
    {"_Dim1Code", 42, 14.5, Align::Left}, {"_Dim2Code", 57, 14.5, Align::Left}, {"_Dim3Code", 72, 14.5, Align::Left},
    {"_Text", 87, 47, Align::Left},       {"_Debit", 135, 26, Align::Right},    {"_Credit", 164, 26, Align::Right},
};
// The hardcopy's second line of a transaction: account and department names.
constexpr double kNameX = 13, kNameWidth = 73, kDeptNameX = 87, kDeptNameWidth = 47;

// The running state of one report run.
struct RunState {
  // Lines printed in the run; the summary is hidden while it is 0.
  int count = 0;
  // Reset for each voucher, so each voucher's first line is white.
  int stripe = 0;
  double sum = 0;  // signed amounts of the current voucher
  // False until the first voucher header, so no balance check runs before any voucher has printed.
  bool started = false;
  // Hardcopy totals of the raw Sum field, split by the debit bit.
  double debit_total = 0;
  double credit_total = 0;
  // The debit and credit columns as shown, of the current voucher and of all.
  double voucher_debit = 0, voucher_credit = 0;
  double shown_debit = 0, shown_credit = 0;
};

// Sets an amount label to a total; an empty label for none.
void SetTotal(accounting::Accounting& acc, report::PrintItem& item, double total) {
  item.caption = acc.display_currency().FormatAmount(total);
  item.value = total;
}

class VoucherReport {
 public:
  // The hardcopy narrows the range to the single voucher from_voucher. A second cursor on
  // tblVoucher is used to stamp each voucher as its header prints.
  VoucherReport(accounting::Accounting& acc, const VoucherReportOptions& options) : acc_(acc), options_(options) {
    auto cursor = acc.codes().Cursor("tblTrans", "idxNo");
    const std::int64_t to = options.hardcopy ? options.from_voucher : options.to_voucher;
    cursor->SetRange({db::Value(options.from_voucher)}, {db::Value(to)});
    if (options.from_period > 1 || options.to_period < accounting::kClosingPeriod)
      FilterPeriods(*cursor, options.from_period, options.to_period);
    data_ = std::make_unique<TransactionData>(acc, std::move(cursor));
    vouchers_ = acc.codes().Cursor("tblVoucher", "idxNo");
    Build();
  }

  report::ReportDefinition def;

 private:
  void Build();
  Band ColumnTitles() const;
  void StartVoucher(Band& band);
  void StampVoucher(std::int64_t voucher_no);

  accounting::Accounting& acc_;
  VoucherReportOptions options_;
  std::unique_ptr<TransactionData> data_;
  std::unique_ptr<db::Table> vouchers_;
  RunState state_;
};

// Column captions sit on a second row at y 5 under the voucher caption. The hardcopy band is 15
// high to fit a third "Name" row at y 10.
Band VoucherReport::ColumnTitles() const {
  const auto captions = LineColumnCaptions(acc_, "Trans#");
  Band band(BandKind::ColumnHeader, options_.hardcopy ? 15 : 10.5);
  band.AddLabel("lblVoucher", 0, 100, Align::Left, "Voucher no.  -  Date  -  Period");
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const Column& c = kColumns[i];
    band.AddLabel(std::string("lbl") + c.field, c.x, c.width, c.align, captions[i]).y = 5;
  }
  if (options_.hardcopy) band.AddLabel("lblName", kNameX, kNameWidth, Align::Left, "Name").y = 10;
  for (auto& item : band.items) item.bold = true;
  // The level captions are long for their columns.
  for (const char* name : {"lbl_DeptCode", "lbl_Dim1Code", "lbl_Dim2Code", "lbl_Dim3Code"}) {
    auto& caption = band.Item(name);
    caption.bold = false;
    caption.font_size = 7;
  }
  band.frame_bottom = true;
  return band;
}

// A voucher missing from the voucher table only raises a warning. A CurrCode of 255 or more is
// left as it is. A smaller one is rewritten through MakeCurrCode from its low byte and the year's
// last two digits (year % 100).
void VoucherReport::StampVoucher(std::int64_t voucher_no) {
  if (!vouchers_->FindKey({db::Value(voucher_no)})) {
    acc_.messages().Warning(fmt::format("Voucher #{} not found in voucher table!", voucher_no));
    return;
  }
  const std::int64_t word = vouchers_->AsInt("CurrCode");
  if (word >= 255) return;
  vouchers_->Edit();
  vouchers_->Set("CurrCode",
                 std::int64_t{vouchers::MakeCurrCode(static_cast<int>(word & 0xFF), acc_.state.year % 100)});
  vouchers_->Post();
}

// With 2 display decimals the allowed difference is 0.01, so a previous voucher off by 0.01 passes
// and one off by 0.02 is reported. The factor 1 + 1e-9 keeps a difference of exactly one unit from
// failing on floating-point noise. The check must run before the reset below, while the sums still
// hold the previous voucher.
void VoucherReport::StartVoucher(Band& band) {
  const auto& line = data_->record();
  const std::int64_t number = line.AsInt("VoucherNo");
  band.Item("lblHeading").caption = VoucherHeadingText(number, static_cast<int>(line.AsInt("Date")),
                                                       static_cast<int>(line.AsInt("Period")), acc_.state.year);
  // The voucher printed before must balance to within one unit of the last
  // decimal (the hardcopy allows only rounding noise).
  const double allowed = options_.hardcopy ? 0.00000001 : std::pow(10.0, -acc_.display_currency().DisplayDecimals());
  if (state_.started && std::abs(state_.sum) > allowed * (1 + 1e-9))
    acc_.messages().Error(UnbalancedVoucherText(number, state_.sum));
  state_.started = true;
  state_.sum = 0;
  state_.stripe = 0;
  state_.voucher_debit = state_.voucher_credit = 0;
  StampVoucher(number);
}

void VoucherReport::Build() {
  SetReportPage(def, acc_);
  const bool hardcopy = options_.hardcopy;
  def.title = hardcopy ? "Voucher #" + std::to_string(options_.from_voucher) + " details" : "Voucher report";
  def.master = data_.get();
  ReportHeadings headings = options_.headings;
  // The hardcopy headings from HardcopyHeadings already name the currency.
  if (!hardcopy) headings.info += "  (Currency = " + acc_.display_currency().DisplayCurrencyCode() + ")";
  def.page_header = HeadingBand(headings, def.PrintableWidth());
  // The hardcopy page header also carries the voucher number, right-aligned at the printable edge
  // in 12-point bold.
  if (hardcopy) {
    auto& number = def.page_header->AddLabel("lblVoucherNo", def.PrintableWidth() - 40, 40, Align::Right,
                                             "#" + std::to_string(options_.from_voucher));
    number.y = 6;
    number.bold = true;
    number.font_size = 12;
  }
  def.column_header = ColumnTitles();
  // RunState is reset at the start of each run.
  def.before_print = [this] { state_ = RunState{}; };
  // Without lines nothing prints, headings included.
  data_->First();
  if (data_->Eof()) {
    def.page_header->before_print = [](Band&, bool& print) { print = false; };
    def.column_header->before_print = [](Band&, bool& print) { print = false; };
  }

  report::Group voucher;
  // The group breaks whenever the line's voucher number changes, so each voucher gets its own
  // header and, outside the hardcopy, its own footer.
  voucher.expression = [this] { return std::to_string(data_->record().AsInt("VoucherNo")); };
  voucher.header = Band(BandKind::GroupHeader, 6);
  if (hardcopy) {
    voucher.header.AddLabel("lblHardcopy", 0, 60, Align::Left, "Hardcopy voucher details").bold = true;
    voucher.header.AddLabel("lblHeading", 62, 128).bold = true;
  } else {
    voucher.header.AddLabel("lblHeading", 0, 120).bold = true;
  }
  voucher.header.before_print = [this](Band& band, bool&) { StartVoucher(band); };
  if (!hardcopy) {
    // The voucher's totals under its debit and credit columns.
    voucher.footer = Band(BandKind::GroupFooter, 5.5);
    voucher.footer->AddLabel("lblVoucherTotal", kColumns[6].x, kColumns[6].width, Align::Right);
    voucher.footer->AddLabel("lblDebitTotal", kColumns[7].x, kColumns[7].width, Align::Right);
    voucher.footer->AddLabel("lblCreditTotal", kColumns[8].x, kColumns[8].width, Align::Right);
    // The footer shows the per-voucher sums of the debit and credit columns as displayed.
    voucher.footer->before_print = [this](Band& band, bool&) {
      band.Item("lblVoucherTotal").caption = "Total";
      SetTotal(acc_, band.Item("lblDebitTotal"), state_.voucher_debit);
      SetTotal(acc_, band.Item("lblCreditTotal"), state_.voucher_credit);
    };
  }
  def.groups.push_back(std::move(voucher));

  Band detail(BandKind::Detail, hardcopy ? 8.5 : 4.5);
  for (const Column& c : kColumns) detail.AddData(c.field, c.field, c.x, c.width, c.align);
  // A long text is cut at its column rather than running into the amounts.
  detail.Item("_Text").clip = true;
  if (hardcopy) {
    for (auto [name, x, width] :
         {std::tuple{"lblAccName", kNameX, kNameWidth}, std::tuple{"lblDeptName", kDeptNameX, kDeptNameWidth}}) {
      auto& label = detail.AddLabel(name, x, width);
      label.y = 4;
      label.font_size = 7.5;
    }
  }
  const report::Rgb stripe = StripeColour(acc_);
  // Adds the signed amount for the balance check. It also adds the displayed debit and credit
  // figures, 0 where a column shows none, to the voucher and run totals, so footers and summary
  // match the printed figures. The hardcopy also fills the account and department name row and
  // adds the raw Sum to the debit or credit total by the debit bit.
  detail.before_print = [this, stripe, hardcopy](Band& band, bool&) {
    const auto& line = data_->record();
    state_.sum += data_->SignedAmount();
    ++state_.count;
    const double debit = data_->Number("_Debit").value_or(0.0), credit = data_->Number("_Credit").value_or(0.0);
    state_.voucher_debit += debit;
    state_.voucher_credit += credit;
    state_.shown_debit += debit;
    state_.shown_credit += credit;
    band.colour = state_.stripe++ % 2 == 0 ? report::kWhite : stripe;
    if (!hardcopy) return;
    band.Item("lblAccName").caption =
        acc_.codes().LUDimName("tblAccount", line.AsInt("AccNo"), line.IsNull("AccNo"), true);
    band.Item("lblDeptName").caption =
        acc_.codes().LUDimName("tblDept", line.AsInt("DeptNo"), line.IsNull("DeptNo"), true);
    (line.AsInt("Options") & vouchers::kDebitBit ? state_.debit_total : state_.credit_total) += line.AsFloat("Sum");
  };
  def.detail = std::move(detail);

  // The hardcopy summary is 30 high to leave room for the signature captions at y 22.
  Band summary(BandKind::Summary, hardcopy ? 30 : 7);
  summary.AddLabel("lblCount", 0, 120).bold = true;
  if (!hardcopy) {
    summary.AddLabel("lblDebitTotal", kColumns[7].x, kColumns[7].width, Align::Right).bold = true;
    summary.AddLabel("lblCreditTotal", kColumns[8].x, kColumns[8].width, Align::Right).bold = true;
  }
  if (hardcopy) {
    summary.AddLabel("lblTotals", kColumns[6].x, kColumns[6].width, Align::Left, "Accumulated totals").bold = true;
    summary.AddLabel("lblDebitTotal", kColumns[7].x, kColumns[7].width, Align::Right).bold = true;
    summary.AddLabel("lblCreditTotal", kColumns[8].x, kColumns[8].width, Align::Right).bold = true;
    for (auto [name, x, caption] :
         {std::tuple{"lblAccountant", 0.0, "The accountant"}, std::tuple{"lblManager", 100.0, "The manager"}}) {
      auto& label = summary.AddLabel(name, x, 70, Align::Left, caption);
      label.y = 22;
    }
  }
  summary.frame_bottom = false;
  // Hidden when no line printed. The voucher report shows the sums of the displayed columns, the
  // hardcopy the raw Sum totals.
  summary.before_print = [this, hardcopy](Band& band, bool& print) {
    print = state_.count > 0;
    band.Item("lblCount").caption = std::to_string(state_.count) + " transaction(s) printed";
    const bool shown = !hardcopy;
    SetTotal(acc_, band.Item("lblDebitTotal"), shown ? state_.shown_debit : state_.debit_total);
    SetTotal(acc_, band.Item("lblCreditTotal"), shown ? state_.shown_credit : state_.credit_total);
  };
  def.summary = std::move(summary);
}

}  // namespace

// Gives "#12  -  <date text>  -  <period name>" for voucher 12, with the date text built for the
// year.
std::string VoucherHeadingText(std::int64_t voucher_no, int day_month, int period, int year) {
  return fmt::format("#{}  -  {}  -  {}", voucher_no, LedgerDateText(day_month, year), accounting::PeriodName(period));
}

// The absolute difference is written with 18 decimals and zero-padded to 36 characters, with the
// sign put in front separately. For example, -0.5 gives "-" followed by sixteen zeros and then
// 0.500000000000000000.
std::string UnbalancedVoucherText(std::int64_t starting_voucher, double difference) {
  const std::string digits = fmt::format("{:036.18f}", std::abs(difference));
  return fmt::format("Error in the voucher before: #{}\n (Deb-Cred difference = {}{}", starting_voucher,
                     difference < 0 ? "-" : "", digits);
}

std::unique_ptr<report::PageSource> MakeVoucherReport(accounting::Accounting& acc,
                                                      const VoucherReportOptions& options) {
  auto report = std::make_shared<VoucherReport>(acc, options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

std::unique_ptr<report::PageSource> MakeVoucherPages(accounting::Accounting& acc, const PreparedReport& prepared,
                                                     const recalc::ReportTables&) {
  const auto& q = prepared.request;
  VoucherReportOptions options;
  options.headings = prepared.headings;
  // Under the periods criterion the request's voucher fields carry the period bounds, and all
  // voucher numbers 0..65535 are taken.
  if (q.criterion == VoucherCriterion::kPeriods) {
    options.to_voucher = 65535;
    options.from_period = static_cast<int>(q.from_voucher);
    options.to_period = static_cast<int>(q.to_voucher);
    options.headings.info = fmt::format("Voucher report from {} to {}", accounting::PeriodName(options.from_period),
                                        accounting::PeriodName(options.to_period));
  } else {
    options.from_voucher = q.from_voucher;
    // A to-voucher below the from-voucher collapses the range to that single voucher: from 40 to
    // 30 gives 40..40.
    options.to_voucher = std::max(q.from_voucher, q.to_voucher);
    options.headings.info = fmt::format("Voucher report from #{} to #{}", options.from_voucher, options.to_voucher);
  }
  return MakeVoucherReport(acc, options);
}

std::unique_ptr<report::PageSource> MakeHardcopyPages(accounting::Accounting& acc, const PreparedReport& prepared,
                                                      const recalc::ReportTables&) {
  // One voucher, the request's from_voucher, printed as a hardcopy with its own headings.
  VoucherReportOptions options;
  options.from_voucher = options.to_voucher = prepared.request.from_voucher;
  options.headings = HardcopyHeadings(acc);
  options.hardcopy = true;
  return MakeVoucherReport(acc, options);
}

// Builds the headings of a vouchers page from an otherwise default request. It then replaces the
// info line with the single-voucher caption and currency, and empties the filter line.
ReportHeadings HardcopyHeadings(accounting::Accounting& acc) {
  PreparedReport none;
  none.request.page = ReportPage::kVouchers;
  ReportHeadings h = BuildHeadings(acc, none, db::Now());
  h.info = "Single Voucher Report   (Currency = " + acc.display_currency().DisplayCurrencyCode() + ")";
  h.filter.clear();
  return h;
}

}  // namespace qv::reports
