/*
 * Presents transaction lines to the report engine as one data set, over either a cursor on
 * tblTrans or a memory list of recalculated lines read in a given order. In memory mode each move
 * copies the current line into a record shaped by tblTrans, so record() and the field methods work
 * the same on both sources. Text, Number and Date turn record fields into display texts, rounded
 * amounts and calendar dates.
 */
#include "transaction_data.h"

#include <cmath>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/text_register.h"
#include "base/text.h"
#include "report_headings.h"

namespace qv::reports {

// Nine captions in the column order the transaction and voucher reports use; the four dimension
// captions come from the key codes in the accounting's language.
std::vector<std::string> LineColumnCaptions(accounting::Accounting& acc, const std::string& first) {
  const int language = acc.state.acc_lang;
  return {first,
          "Accnt#",
          acc.codes().LevelCaption(language, 2),
          acc.codes().LevelCaption(language, 3),
          acc.codes().LevelCaption(language, 4),
          acc.codes().LevelCaption(language, 5),
          "Text",
          "Debit",
          "Credit"};
}

// Both period bounds are inclusive, and the filter stays switched on for the cursor.
void FilterPeriods(db::Table& cursor, int from_period, int to_period) {
  cursor.SetFilter([from_period, to_period](const db::Record& r) {
    const auto p = r.AsInt("Period");
    return p >= from_period && p <= to_period;
  });
  cursor.SetFiltered(true);
}

TransactionData::TransactionData(accounting::Accounting& acc, std::unique_ptr<db::Table> cursor)
    : acc_(acc), cursor_(std::move(cursor)) {}

TransactionData::TransactionData(accounting::Accounting& acc, const std::vector<recalc::ReportLine>& lines,
                                 std::vector<std::uint32_t> order)
    : acc_(acc), lines_(&lines), order_(std::move(order)), current_(&acc.table("tblTrans").def()) {}

// Past the end it returns without changes, so current_ keeps the last line loaded. Missing account
// and dimension numbers become null values, so IsNull sees them as it would on a stored line.
void TransactionData::Load() {
  if (position_ >= order_.size()) return;
  const recalc::ReportLine& l = (*lines_)[order_[position_]];
  auto optional = [](const std::optional<std::int64_t>& v) { return v ? db::Value(*v) : db::Value{}; };
  current_.Set("No", db::Value(std::int64_t{l.no}));
  current_.Set("VoucherNo", db::Value(std::int64_t{l.voucher_no}));
  current_.Set("AccNo", optional(l.AccNo()));
  static constexpr const char* kDims[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
  for (int k = 0; k < recalc::kFilterLists; ++k) current_.Set(kDims[k], optional(l.Dim(k)));
  current_.Set("Date", db::Value(std::int64_t{l.date}));
  current_.Set("Period", db::Value(std::int64_t{l.period}));
  current_.Set("TextNo", db::Value(std::int64_t{l.text_no}));
  current_.Set("Sum", db::Value(l.sum));
  current_.Set("Options", db::Value(std::int64_t{l.options}));
  current_.Set("CurrCode", db::Value(std::int64_t{l.curr_code}));
}

void TransactionData::First() {
  if (cursor_) return cursor_->First();
  position_ = 0;
  Load();
}

void TransactionData::Next() {
  if (cursor_) return cursor_->Next();
  // The position stops at the size, so calling Next again at the end leaves Eof true.
  if (position_ < order_.size()) ++position_;
  Load();
}

bool TransactionData::Eof() const { return cursor_ ? cursor_->Eof() : position_ >= order_.size(); }

double TransactionData::SignedAmount() const {
  const auto& rec = record();
  return acc_.display_currency().SignedAmount(rec, static_cast<std::uint16_t>(rec.AsInt("Date")));
}

// Register texts are trimmed and cached by TextNo, so each number is looked up once per data set.
// Fields not named here fall back to the raw record value, which is empty when null.
std::string TransactionData::Text(std::string_view field) {
  const auto& rec = record();
  if (field == "_Text") {
    const std::int64_t no = rec.AsInt("TextNo");
    auto it = texts_.find(no);
    if (it == texts_.end())
      it = texts_.emplace(no, std::string(text::Trim(acc_.text_register().TextOfNumber(no)))).first;
    return it->second;
  }
  if (field == "_Debit") return acc_.display_texts().DebitText(rec);
  if (field == "_Credit") return acc_.display_texts().CreditText(rec);
  if (field == "Date") return LedgerDateText(static_cast<int>(rec.AsInt("Date")), acc_.state.year);
  if (field == "_AccNo") return acc_.codes().NumberToKeyText(rec.AsInt("AccNo") < 0 ? 1 : 0, rec.AsInt("AccNo"));
  static constexpr std::string_view kDimCodes[] = {"_DeptCode", "_Dim1Code", "_Dim2Code", "_Dim3Code"};
  for (int i = 0; i < 4; ++i)
    if (field == kDimCodes[i]) return acc_.display_texts().DimCodeText(i, rec);
  if (rec.IsNull(field)) return "";
  return rec.AsString(field);
}

// Only the debit and credit fields have numbers, and only when their text is not empty and does
// not start with '['. The value is the absolute signed amount rounded to the display decimals:
// -12.347 with 2 decimals gives 1234.7, rounded to 1235, so 12.35.
std::optional<double> TransactionData::Number(std::string_view field) {
  if (field != "_Debit" && field != "_Credit") return std::nullopt;
  const std::string text = Text(field);
  if (text.empty() || text.front() == '[') return std::nullopt;
  const double rounded = std::abs(SignedAmount());
  const double scale = std::pow(10.0, acc_.display_currency().DisplayDecimals());
  return std::nearbyint(rounded * scale) / scale;
}

// Returns year*10000 + month*100 + day, so month 3 day 7 gives year*10000 + 307. An invalid
// day-month word or a closing-period line gives 0.
std::int32_t TransactionData::Date(std::string_view field) {
  if (field != "Date") return 0;
  const int year = acc_.state.year;
  const std::int64_t word = record().AsInt("Date");
  if (!accounting::IsValidDayMonth(word, year)) return 0;
  const int month = accounting::MonthOf(static_cast<std::uint16_t>(word));
  if (month == accounting::kClosingPeriod) return 0;
  return year * 10000 + month * 100 + accounting::DayOf(static_cast<std::uint16_t>(word));
}

}  // namespace qv::reports
