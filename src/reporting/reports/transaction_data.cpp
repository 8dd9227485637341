#include "transaction_data.h"

#include <cmath>

#include "accounting/accounting.h"
#include "accounting/data_services.h"
#include "base/text.h"
#include "report_headings.h"

namespace qv::reports {

void FilterPeriods(db::Table& cursor, int from_period, int to_period) {
  cursor.SetFilter([from_period, to_period](const db::Record& r) {
    const auto p = r.AsInt("Period");
    return p >= from_period && p <= to_period;
  });
  cursor.SetFiltered(true);
}

TransactionData::TransactionData(accounting::Accounting& acc, std::unique_ptr<db::Table> cursor)
    : acc_(acc), cursor_(std::move(cursor)) {}

void TransactionData::First() { cursor_->First(); }
void TransactionData::Next() { cursor_->Next(); }
bool TransactionData::Eof() const { return cursor_->Eof(); }

double TransactionData::SignedAmount() const {
  const auto& rec = record();
  return acc_.data().SignedAmount(rec, static_cast<std::uint16_t>(rec.AsInt("Date")));
}

std::string TransactionData::Text(std::string_view field) {
  const auto& rec = record();
  auto& data = acc_.data();
  if (field == "_Text") {
    const std::int64_t no = rec.AsInt("TextNo");
    auto it = texts_.find(no);
    if (it == texts_.end()) it = texts_.emplace(no, std::string(text::Trim(data.TextOfNumber(no)))).first;
    return it->second;
  }
  if (field == "_Debit") return data.DebitText(rec);
  if (field == "_Credit") return data.CreditText(rec);
  if (field == "Date") return LedgerDateText(static_cast<int>(rec.AsInt("Date")), acc_.state.year);
  if (field == "_AccNo") return data.NumberToKeyText(rec.AsInt("AccNo") < 0 ? 1 : 0, rec.AsInt("AccNo"));
  static constexpr std::string_view kDimCodes[] = {"_DeptCode", "_Dim1Code", "_Dim2Code", "_Dim3Code"};
  for (int i = 0; i < 4; ++i)
    if (field == kDimCodes[i]) return data.DimCodeText(i, rec);
  if (rec.IsNull(field)) return "";
  return rec.AsString(field);
}

std::optional<double> TransactionData::Number(std::string_view field) {
  if (field != "_Debit" && field != "_Credit") return std::nullopt;
  const std::string text = Text(field);
  if (text.empty() || text.front() == '[') return std::nullopt;
  const double rounded = std::abs(SignedAmount());
  const double scale = std::pow(10.0, acc_.data().DisplayDecimals());
  return std::nearbyint(rounded * scale) / scale;
}

}  // namespace qv::reports
