// Commands on the data module's registers: exchange rates and the
// transaction-text purge.
#include <iostream>

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/text_register.h"
#include "base/text.h"
#include "cli_io.h"
#include "command_registry.h"
#include "session.h"
#include "vouchers/currency.h"

namespace qv::cli {
namespace {

using exit_code::kDone;
using exit_code::kRefused;
using exit_code::kUsage;

// The No of the rate of a currency on a date, when there is one.
std::optional<long long> ExistingRate(accounting::Accounting& acc, int currency, std::uint16_t date) {
  // Reads through a cursor of its own on the same table name and definition, so the index and
  // position of the table object acc.table returns stay as they were.
  auto& rates = acc.table("tblCurrency");
  db::Table cursor(acc.database(), rates.name(), rates.def());
  cursor.Open();
  cursor.SetIndex("idxCurr_Date");
  // The idxCurr_Date key is currency then date, so a match is the one rate of that currency on
  // that day; no match means the rate is new.
  if (!cursor.FindKey({std::int64_t{currency}, std::int64_t{date}})) return std::nullopt;
  return cursor.AsInt("No");
}

int RateSet(Session& session, const std::vector<std::string>& args) {
  // The command name counts as args[0], so three to five values follow, with the sum and the
  // voucher optional and in that order.
  if (args.size() < 4 || args.size() > 6) return Fail("usage: rate-set CURRENCY DDMM RATE [SUM [VOUCHER]]", kUsage);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  const auto currency = vouchers::CurrencyIndexFromText(acc.profile(), args[1]);
  if (!currency) return Fail("unknown currency " + args[1], kUsage);

  vouchers::RateForm form;
  form.currency = *currency;
  // DDMM is read against the accounting's year held in acc.state.
  form.date = accounting::DayMonthFromText(text::Trim(args[2]), acc.state.year);
  // A blank rate leaves form.rate as RateForm starts it; only non-blank text that does not parse
  // is refused.
  if (const auto rate = text::ParseDouble(text::Trim(args[3]))) form.rate = *rate;
  else if (!text::Trim(args[3]).empty()) return Fail("the rate " + args[3] + " is not a decimal number", kUsage);
  if (args.size() > 4) {
    const auto sum = text::ParseDouble(text::Trim(args[4]));
    if (!sum) return Fail("the transaction sum " + args[4] + " is not a decimal number", kUsage);
    form.exchanged_sum = *sum;
  }
  if (args.size() > 5) {
    // A voucher number outside 0..65535 is refused just like text that does not parse.
    const auto voucher = text::ParseInt(args[5]);
    if (!voucher || *voucher < 0 || *voucher > 65535)
      return Fail("the voucher number " + args[5] + " is not valid", kUsage);
    form.voucher_no = *voucher;
  }

  // A zero date skips the lookup, so StoreRate is handed no existing No and the output says Added.
  const auto existing = form.date ? ExistingRate(acc, form.currency, form.date) : std::nullopt;
  auto stored = vouchers::StoreRate(acc, form, existing);
  if (!stored) return Fail(stored.error(), kRefused);
  // Added or Changed follows whether a rate was found before storing; the rate prints with up to
  // six decimals.
  std::cout << fmt::format("{} rate {} of {} from {}: {}\n", existing ? "Changed" : "Added", *stored,
                           acc.display_currency().CurrencyCode(form.currency), accounting::DayMonthText(form.date),
                           accounting::FormatWithPicture(*form.rate, "####.######"));
  return kDone;
}

int Rates(Session& session, const std::vector<std::string>& args) {
  if (args.size() > 2) return Fail("usage: rates [CURRENCY]", kUsage);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  std::optional<int> only;
  if (args.size() == 2) {
    only = vouchers::CurrencyIndexFromText(acc.profile(), args[1]);
    if (!only) return Fail("unknown currency " + args[1], kUsage);
  }
  // The listing also uses its own cursor, ordered by currency and then date through idxCurr_Date.
  auto& rates = acc.table("tblCurrency");
  db::Table cursor(acc.database(), rates.name(), rates.def());
  cursor.Open();
  cursor.SetIndex("idxCurr_Date");
  // With a currency given, the range bounds only the first key column, so all dates of that
  // currency remain, in date order.
  if (only) cursor.SetRange({std::int64_t{*only}}, {std::int64_t{*only}});
  std::cout << fmt::format("{:>3} {:<5} {:<4} {:>4} {:>18} {:>18} {:>7}\n", "Idx", "Code", "Date", "No", "Rate", "Sum",
                           "Voucher");
  for (cursor.First(); !cursor.Eof(); cursor.Next()) {
    // The code column is looked up from each row's own currency index, not from the typed
    // argument.
    const int index = static_cast<int>(cursor.AsInt("Idx"));
    std::cout << fmt::format(
        "{:>3} {:<5} {:<4} {:>4} {:>18} {:>18} {:>7}\n", index, acc.display_currency().CurrencyCode(index),
        accounting::DayMonthText(static_cast<std::uint16_t>(cursor.AsInt("Date"))), cursor.AsInt("No"),
        accounting::FormatWithPicture(cursor.AsFloat("Rate"), "####.######"),
        accounting::FormatWithPicture(cursor.AsFloat("ExchangedSum"), "###,###,###.##"), cursor.AsInt("VoucherNo"));
  }
  return kDone;
}

int PurgeTexts(Session& session, const std::vector<std::string>& args) {
  // Its question is answered like every command's, before or after its name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // --yes or --no stores the answer in advance; any other argument ends the command before the
    // accounting is opened.
    if (args[i] == "--yes" || args[i] == "--no") session.messages().SetAnswer(args[i] == "--yes" ? 'y' : 'n');
    else return Fail("usage: purge-texts [--yes|--no]", kUsage);
  }
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto erased = (*opened)->text_register().PurgeTransactionTexts("");
  // A refused purge exits with kRefused, kept apart from the kUsage of bad arguments or an
  // accounting that will not open.
  if (!erased) return Fail(erased.error(), kRefused);
  std::cout << "Erased " << *erased << " unused transaction text(s)\n";
  return kDone;
}

// These namespace-scope registrars add the commands to Commands() during static initialisation.
const CommandRegistrar kRateSet("rate-set", {RateSet, "rate-set CURRENCY DDMM RATE [SUM [VOUCHER]]",
                                             "add or change an exchange rate (currency by code or list index)"});
const CommandRegistrar kRates("rates", {Rates, "rates [CURRENCY]", "list the exchange rates"});
const CommandRegistrar kPurgeTexts("purge-texts",
                                   {PurgeTexts, "purge-texts [--yes|--no]", "recount the transaction texts and erase unused ones"});

}  // namespace
}  // namespace qv::cli
