/*
 * Fills report labels: an amount formatted in the display currency with its number kept, free text
 * with an optional figure, a cleared label, bold labels, and the office name of a prefix.
 */
#include "figure_columns.h"

#include "accounting/accounting.h"
#include "accounting/display_currency.h"

namespace qv::reports {

void SetAmount(accounting::Accounting& acc, report::PrintItem& item, double amount) {
  item.caption = acc.display_currency().FormatAmount(amount);
  item.value = amount;
}

void SetFigure(report::PrintItem& item, std::string text, std::optional<double> value) {
  item.caption = std::move(text);
  item.value = value;
}

void ClearItem(report::PrintItem& item) {
  item.caption.clear();
  item.value.reset();
}

void Embolden(report::Band& band) {
  for (auto& item : band.items) item.bold = true;
}

std::string OfficeNameOf(const accounting::Accounting& acc, const std::string& prefix) {
  // The office code is the fourth and fifth characters of the prefix; a prefix shorter than five
  // characters gives an empty code.
  const std::string code = prefix.size() >= 5 ? prefix.substr(3, 2) : "";
  const auto* office = acc.profile().FindOffice(code);
  return office ? office->name : code;
}

}  // namespace qv::reports
