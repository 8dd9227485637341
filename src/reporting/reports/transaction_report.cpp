/*
 * Builds the transaction report, a journal of the lines in a voucher range with one detail band
 * per line and a count at the end. The data comes from one of two sources. Under a filtered
 * recalculation it is the memory lines, selected and ordered by FilteredLines. Otherwise it is a
 * cursor on tblTrans in idxVNo order, limited to the voucher range and, when narrower than all
 * periods, to the period range. Build lays out the bands, whose callbacks share the line count and
 * stripe counter, reset at the start of each run.
 */
#include "transaction_report.h"

#include <algorithm>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "report_layout.h"
#include "transaction_data.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

class TransactionReport {
 public:
  TransactionReport(accounting::Accounting& acc, const TransactionReportOptions& options) : acc_(acc) {
    if (options.filtered) {
      data_ = std::make_unique<TransactionData>(acc, options.filtered->transactions.lines(), FilteredLines(options));
    } else {
      auto cursor = acc.codes().Cursor("tblTrans", "idxVNo");
      cursor->SetRange({db::Value(options.from_voucher)}, {db::Value(options.to_voucher)});
      // The period filter is added only when the range is narrower than period 1 to the closing
      // period.
      if (options.from_period > 1 || options.to_period < accounting::kClosingPeriod)
        FilterPeriods(*cursor, options.from_period, options.to_period);
      data_ = std::make_unique<TransactionData>(acc, std::move(cursor));
    }
    Build(options);
  }

  report::ReportDefinition def;

 private:
  void Build(const TransactionReportOptions& options);
  static std::vector<std::uint32_t> FilteredLines(const TransactionReportOptions& options);

  accounting::Accounting& acc_;
  std::unique_ptr<TransactionData> data_;
  int count_ = 0;
  int stripe_ = 0;
};

// Keeps the indexes of lines within both ranges (bounds inclusive) whose dimensions the filter
// accepts. It then orders them by voucher number and then line number; lines equal in both keep
// their table order.
std::vector<std::uint32_t> TransactionReport::FilteredLines(const TransactionReportOptions& options) {
  const auto& lines = options.filtered->transactions.lines();
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.voucher_no < options.from_voucher || l.voucher_no > options.to_voucher) continue;
    if (l.period < options.from_period || l.period > options.to_period) continue;
    if (options.dims.Accepts(l.Dims())) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::pair(lines[a].voucher_no, lines[a].no) < std::pair(lines[b].voucher_no, lines[b].no);
  });
  return order;
}

// Columns: voucher, account, four dimensions, text, debit, credit.
struct Column {
  const char* field;
  double x, width;
  Align align;
};
// Each field names both the data item and, with "lbl" prefixed, its column title; the order
// matches LineColumnCaptions.
constexpr Column kColumns[] = {
    {"VoucherNo", 0, 13, Align::Left},  {"_AccNo", 14, 16, Align::Left},    {"_DeptCode", 31, 12, Align::Left},
    {"_Dim1Code", 44, 12, Align::Left}, {"_Dim2Code", 57, 12, Align::Left}, {"_Dim3Code", 70, 12, Align::Left},
    {"_Text", 83, 53, Align::Left},     {"_Debit", 136, 26, Align::Right},  {"_Credit", 164, 26, Align::Right},
};

void TransactionReport::Build(const TransactionReportOptions& options) {
  SetReportPage(def, acc_);
  def.title = "Transaction report";
  def.master = data_.get();
  ReportHeadings headings = options.headings;
  headings.info += "  (Currency = " + acc_.display_currency().DisplayCurrencyCode() + ")";
  def.page_header = HeadingBand(headings, def.PrintableWidth());
  // Resets the counters at the start of each run, so a repeated run counts from zero.
  def.before_print = [this] {
    count_ = 0;
    stripe_ = 0;
  };

  Band titles(BandKind::ColumnHeader, 6);
  const auto captions = LineColumnCaptions(acc_, "Vouch.#");
  Band detail(BandKind::Detail, 4.5);
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const Column& c = kColumns[i];
    titles.AddLabel(std::string("lbl") + c.field, c.x, c.width, c.align, captions[i]).bold = true;
    detail.AddData(c.field, c.field, c.x, c.width, c.align);
  }
  titles.frame_bottom = true;
  def.column_header = std::move(titles);
  // An empty report prints nothing at all, headings included.
  data_->First();
  // First positions the data set here, before any run, only to test whether there is a line at
  // all.
  if (data_->Eof()) {
    def.page_header->before_print = [](Band&, bool& print) { print = false; };
    def.column_header->before_print = [](Band&, bool& print) { print = false; };
  }

  const report::Rgb stripe = StripeColour(acc_);
  // Counts printed lines and alternates row colours through the run, starting with white.
  detail.before_print = [this, stripe](Band& band, bool&) {
    ++count_;
    band.colour = stripe_++ % 2 == 0 ? report::kWhite : stripe;
  };
  def.detail = std::move(detail);

  Band summary(BandKind::Summary, 7);
  summary.AddLabel("lblCount", 0, 120).bold = true;
  // The summary is hidden when no line printed.
  summary.before_print = [this](Band& band, bool& print) {
    print = count_ > 0;
    band.Item("lblCount").caption = std::to_string(count_) + " transaction(s) printed";
  };
  def.summary = std::move(summary);
}

}  // namespace

std::unique_ptr<report::PageSource> MakeTransactionReport(accounting::Accounting& acc,
                                                          const TransactionReportOptions& options) {
  auto report = std::make_shared<TransactionReport>(acc, options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

}  // namespace qv::reports
