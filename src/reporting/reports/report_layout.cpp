/*
 * Reads shared layout settings from the accounting's preferences, namely the page bottom margin
 * and the stripe colour, and places a signed balance in a band's debit or credit label.
 */
#include "report_layout.h"

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"

namespace qv::reports {

void SetReportPage(report::ReportDefinition& def, accounting::Accounting& acc) {
  auto options = acc.codes().Cursor("tblOption", "");
  options->First();
  if (!options->Eof() && !options->IsNull("BottomMargin")) {
    const auto margin = options->AsInt("BottomMargin");
    // A missing option row, a null value or a margin outside 1..99 keeps the definition's default.
    if (margin > 0 && margin < 100) def.bottom_margin = static_cast<double>(margin);
  }
}

report::Rgb StripeColour(const accounting::Accounting& acc) {
  const auto bgr = static_cast<std::uint32_t>(acc.state.colours[0]);
  // The stored colour has red in the low byte; swapping the outer bytes gives 0xRRGGBB, so
  // 0x00112233 becomes 0x00332211.
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

void SetBalanceLabels(accounting::Accounting& acc, report::Band& band, double amount) {
  auto& debit = band.Item("lblDebit");
  auto& credit = band.Item("lblCredit");
  const std::string text = acc.display_currency().FormatAmount(amount);
  // A zero amount goes to the credit label, so a nil balance shows as a credit.
  debit.caption = amount > 0 ? text : "";
  debit.value = amount > 0 ? std::optional<double>(amount) : std::nullopt;
  credit.caption = amount > 0 ? "" : text;
  credit.value = amount > 0 ? std::nullopt : std::optional<double>(amount);
}

}  // namespace qv::reports
