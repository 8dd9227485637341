/*
 * Writes the selected ledger as an hledger, Ledger or Beancount journal. WriteJournal checks
 * rights and the selection, recalculates balances, reads the registers into LedgerData, and then
 * drives a JournalWriter over a TextOutput in a fixed order: Preamble declares the commodity and
 * the accounts, Opening posts the start balances, and Transaction runs once per voucher from
 * ForEachVoucher. All text goes into a temporary file that Commit flushes, syncs and renames over
 * the target; without a successful Commit the destructor deletes it. PlainName, CommodityOf and
 * Quoted reduce register texts to what each format accepts.
 */
#include "exports/journal_file.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "accounting/display_currency.h"
#include "base/text.h"
#include "exports/xml_output.h"
#include "money/rounding.h"
#include "transfer/file_io.h"

namespace qv::exports {
namespace {

// Tag names for the four slots of Line::dims; slot i is looked up on dimension level i + 2.
constexpr const char* kDimTags[] = {"dept", "dim1", "dim2", "dim3"};

// The temporary file beside the target, renamed over it by Commit.
class TextOutput {
 public:
  // An empty temporary path or a failed open leaves file_ null and error_ set; WriteJournal checks
  // open_error before any Put or Commit.
  explicit TextOutput(std::string target) : target_(std::move(target)) {
    if (const auto temp = transfer::TemporaryBeside(target_)) temp_ = *temp;
    if (!temp_.empty()) file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) error_ = std::strerror(errno);
  }
  // Unless Commit succeeded, the temporary file is removed, so an abandoned or failed write leaves
  // no partial journal behind.
  ~TextOutput() {
    if (file_) std::fclose(file_);
    if (!committed_ && !temp_.empty()) {
      std::error_code ec;
      std::filesystem::remove(temp_, ec);
    }
  }
  const std::string& open_error() const { return error_; }
  // A short write does not stop later writes; it only records errno, which Commit turns into the
  // returned error.
  void Put(const std::string& s) {
    if (file_ && std::fwrite(s.data(), 1, s.size(), file_) != s.size()) failed_ = errno;
  }
  // Flush and close errors are kept only when no write error came first, so the message names the
  // earliest failure. Sync and rename are attempted only after a clean close. file_ is null
  // afterwards, so later Put calls write nothing.
  Result<void> Commit() {
    if (std::fflush(file_) != 0 && !failed_) failed_ = errno;
    const int closed = std::fclose(file_);
    if (closed != 0 && !failed_) failed_ = errno;
    file_ = nullptr;
    if (failed_) return Error{std::strerror(failed_)};
    if (!transfer::SyncToDisk(temp_) || !transfer::RenameDurably(temp_, target_))
      return Error{"the file could not be flushed to disk or renamed"};
    committed_ = true;
    return Ok();
  }

 private:
  std::string target_, temp_, error_;
  std::FILE* file_ = nullptr;
  int failed_ = 0;
  bool committed_ = false;
};

// Characters the journal formats give a meaning inside a name or a text.
std::string PlainName(const std::string& name, bool beancount) {
  // For Beancount every byte that is not an ASCII letter or digit, or 0x80 and above, becomes '-';
  // for hledger and Ledger ':' becomes '.', ';' becomes ',' and a tab a space, since ':' separates
  // account components, ';' starts a comment and two spaces end an account name. Runs of the
  // separator collapse to one and leading or trailing ones are dropped: "Bank; cash  box" gives
  // "Bank, cash box", and in Beancount "1920 Bank account" gives "1920-Bank-account".
  std::string out;
  bool blank = false;
  for (unsigned char c : CleanText(name)) {
    const bool ascii_word = std::isalnum(c) || c >= 0x80;
    if (beancount ? !ascii_word : (c == ':' || c == ';' || c == ' ' || c == '\t')) {
      if (beancount) c = '-';
      else if (c == ':') c = '.';
      else if (c == ';') c = ',';
      else c = ' ';
      if (c == ' ' || c == '-') {
        if (blank || out.empty()) continue;
        blank = true;
        out += static_cast<char>(c);
        continue;
      }
    }
    blank = false;
    out += static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '-')) out.pop_back();
  return out;
}

// Keeps only A-Z and 0-9 of the upper-cased code, so "usd" gives "USD"; a code with none of them,
// an empty one included, becomes "XXX" so every posting still names a commodity.
std::string CommodityOf(const std::string& code) {
  std::string upper = text::Upper(code);
  std::string out;
  for (char c : upper)
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out.empty() ? "XXX" : out;
}

// Holds references to the caller's accounting, request, data and output, which must all outlive
// it; summary_ counts what Transaction wrote.
class JournalWriter {
 public:
  JournalWriter(accounting::Accounting& acc, const JournalRequest& request, const LedgerData& data, TextOutput& out)
      : acc_(acc), request_(request), data_(data), out_(out), beancount_(request.format == JournalFormat::kBeancount) {
    native_ = CommodityOf(data.native_currency());
  }

  void Preamble() {
    out_.Put(fmt::format("; {} {}, periods {} to {} of {}\n", CleanText(acc_.profile().name), acc_.prefix(),
                         request_.selection.from_period, request_.selection.to_period, data_.year()));
    if (beancount_) {
      out_.Put(fmt::format("option \"operating_currency\" \"{}\"\n\n", native_));
      // Day-month 0x0101 is month 1, day 1 through IsoDate, so Beancount opens every account on
      // the first day of the year, before any posting of any period.
      DeclareAccounts(IsoDate(data_.year(), 0x0101) + " open ");
    } else {
      // Only hledger gets a commodity directive, fixing the display with a thousands separator and
      // two decimals; Ledger gets the account directives alone.
      if (request_.format == JournalFormat::kHledger) out_.Put(fmt::format("commodity 1,000.00 {}\n", native_));
      // The whole chart, also the accounts without postings in the selection.
      DeclareAccounts("account ");
    }
    out_.Put("\n");
  }

  // Plain accounts first, then one sub-account per party whose collective account exists, then the
  // difference account; parties with an unknown collective are not declared, and Opening skips
  // them too.
  void DeclareAccounts(const std::string& directive) {
    for (const auto& a : data_.accounts()) out_.Put(directive + AccountName(a) + "\n");
    for (const auto& p : data_.parties())
      if (const auto* collective = data_.FindAccount(p.collective_account))
        out_.Put(directive + PartyName(*collective, p) + "\n");
    out_.Put(directive + DifferenceAccount() + "\n");
  }

  // The balances at the start of the selection, members of a collective
  // account on their own sub-accounts.
  void Opening() {
    // Sum of the party openings per collective account number.
    std::map<std::int64_t, double> members_of;
    std::vector<std::pair<std::string, double>> postings;
    for (const auto& p : data_.parties()) {
      const auto* collective = data_.FindAccount(p.collective_account);
      // Parties with an unknown collective account or an opening that rounds to zero cents are
      // left out.
      if (!collective || Cents(p.balances.opening) == 0) continue;
      members_of[collective->no] += p.balances.opening;
      postings.emplace_back(PartyName(*collective, p), p.balances.opening);
    }
    for (const auto& a : data_.accounts()) {
      // The collective account posts only what its members do not carry: with an opening of 1000
      // and members at 600 and 300, the members post 600 and 300 and the account 100, so the sum
      // stays 1000. operator[] yields zero for accounts without members.
      const double own = a.balances.opening - members_of[a.no];
      if (Cents(own) != 0) postings.emplace_back(AccountName(a), own);
    }
    if (postings.empty()) return;
    // Any rest, counted in whole cents to avoid float drift, goes to the difference account with
    // the opposite sign, so the opening transaction always balances; a rest of 12 cents posts
    // -0.12.
    long long total = 0;
    for (const auto& [name, amount] : postings) total += Cents(amount);
    if (total != 0) postings.emplace_back(DifferenceAccount(), -static_cast<double>(total) / 100.0);
    out_.Put(OpeningDate() + (beancount_ ? " * \"Opening balances\"\n" : " Opening balances\n"));
    for (const auto& [name, amount] : postings) Posting(name, money::RoundTo(amount, 2), 2, native_);
    out_.Put("\n");
  }

  // Always returns true, so ForEachVoucher walks the whole selection.
  bool Transaction(const Voucher& v) {
    std::string description;
    for (const auto& l : v.lines)
      if (!l.text.empty()) {
        description = l.text;
        break;
      }
    if (description.empty()) description = "Voucher " + std::to_string(v.no);
    const std::string date = IsoDate(data_.year(), v.date);
    // Beancount carries the voucher number and period as metadata; hledger and Ledger put the
    // number in the code parentheses and the period in a comment.
    if (beancount_)
      out_.Put(fmt::format("{} * \"{}\"\n  voucher: \"{}\"\n  period: \"{}\"\n", date, Quoted(description), v.no,
                           v.period));
    else
      out_.Put(fmt::format("{} ({}) {}\n    ; period: {}\n", date, v.no, PlainName(description, false), v.period));
    for (const auto& l : v.lines) {
      std::string account;
      // A negative account number marks a party; FindParty is keyed on its positive, shown number.
      const Party* party = l.account < 0 ? data_.FindParty(-l.account) : nullptr;
      const LedgerAccount* a = data_.FindAccount(party ? party->collective_account : l.account);
      if (party && a) account = PartyName(*a, *party);
      else if (a) account = AccountName(*a);
      else account = beancount_ ? DifferenceAccount() : fmt::format("{} (unknown account)", l.account);
      const double signed_amount = l.debit ? l.amount : -l.amount;
      // Currency byte 0 or 1 means native (index 0) and n + 1 means currency n, so byte 3 gives
      // index 2; decimals and commodity both follow that index.
      const int currency_index = l.currency >= 2 ? l.currency - 1 : 0;
      const int decimals = acc_.profile().CurrencyDecimals(currency_index);
      Posting(account, signed_amount, decimals, CommodityOf(data_.CurrencyCode(l.currency)));
      if (!l.text.empty()) Tag("text", l.text);
      for (int i = 0; i < 4; ++i)
        if (l.dims[i])
          if (const auto* d = data_.FindDim(i + 2, *l.dims[i])) Tag(kDimTags[i], d->key);
      // Only foreign lines get a rate tag, written inverted: a rate of 0.1 is written as 10.000000
      // native. A rate of zero or below gives no tag, which also avoids dividing by zero.
      if (currency_index > 0) {
        const double rate = acc_.display_currency().RateOf(currency_index, l.date);
        if (rate > 0) Tag("rate", fmt::format("{:.6f} {}", 1.0 / rate, native_));
      }
      ++summary_.postings;
    }
    out_.Put("\n");
    ++summary_.transactions;
    return true;
  }

  const JournalSummary& summary() const { return summary_; }

 private:
  // Rounding to two decimals before scaling keeps representation error from changing the cent
  // count.
  static long long Cents(double amount) { return std::llround(money::RoundTo(amount, 2) * 100.0); }

  // Period p starts on day 1 of month p via the day-month word p*256+1; period 13 has no month 13,
  // and IsoDate turns that into December 31.
  std::string OpeningDate() const {
    if (request_.selection.from_period == 1) return IsoDate(data_.year(), 0x0101);
    return IsoDate(data_.year(), static_cast<std::uint16_t>(request_.selection.from_period * 256 + 1));
  }

  // Beancount accepts only five root names. The grouping category is tested in this order, so a
  // category matching several takes the first; any other non-empty category becomes Expenses, and
  // an empty one falls back to the balance-sheet flag.
  std::string Root(const LedgerAccount& a) const {
    const auto& category = a.grouping_category;
    if (category.rfind("balanseverdi", 0) == 0) return "Assets";
    if (category == "egenkapital") return "Equity";
    if (category.find("Gjeld") != std::string::npos || category.find("gjeld") != std::string::npos)
      return "Liabilities";
    if (category.find("inntekt") != std::string::npos) return "Income";
    if (!category.empty()) return "Expenses";
    return a.balance_sheet ? "Assets" : "Expenses";
  }

  std::string AccountName(const LedgerAccount& a) const {
    if (beancount_) return Root(a) + ":" + PlainName(fmt::format("{} {}", a.no, a.name), true);
    return PlainName(fmt::format("{} {}", a.no, a.name), false);
  }

  std::string PartyName(const LedgerAccount& collective, const Party& p) const {
    if (beancount_) return AccountName(collective) + ":" + PlainName(fmt::format("{} {}", p.no, p.name), true);
    // The hledger and Ledger sub-account puts '*' before the party number, as in "*1001 Name";
    // Beancount gets none, since PlainName would turn it into '-'.
    return AccountName(collective) + ":" + PlainName(fmt::format("*{} {}", p.no, p.name), false);
  }

  // The Beancount name sits under Equity because every Beancount account needs a root.
  std::string DifferenceAccount() const { return beancount_ ? "Equity:Opening-difference" : "Opening difference"; }

  // Escapes quotes and backslashes so a text can sit inside a Beancount double-quoted string.
  static std::string Quoted(const std::string& s) {
    std::string out;
    for (char c : CleanText(s)) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  }

  void Posting(const std::string& account, double amount, int decimals, const std::string& commodity) {
    // Adding 0.0 turns a negative zero into positive zero, so a posting that rounds to nothing
    // prints 0.00, not -0.00. The two spaces after the account are what hledger and Ledger take as
    // the end of the account name.
    const double rounded = money::RoundTo(amount, decimals) + 0.0;
    out_.Put(fmt::format("    {}  {:.{}f} {}\n", account, rounded, decimals, commodity));
  }

  // Beancount gets posting metadata; the other formats get a tag in a posting comment.
  void Tag(const char* name, const std::string& value) {
    if (beancount_) out_.Put(fmt::format("      {}: \"{}\"\n", name, Quoted(value)));
    else out_.Put(fmt::format("      ; {}: {}\n", name, TagValue(value)));
  }

  // A tag's value ends at a comma.
  static std::string TagValue(const std::string& value) {
    // hledger ends a tag value at a comma, so commas, including those PlainName made from ';',
    // become spaces; an empty value is written as "-" so the tag still has text after its name.
    std::string out = PlainName(value, false);
    for (auto& c : out)
      if (c == ',') c = ' ';
    return out.empty() ? "-" : out;
  }

  accounting::Accounting& acc_;
  const JournalRequest& request_;
  const LedgerData& data_;
  TextOutput& out_;
  bool beancount_;
  std::string native_;
  JournalSummary summary_;
};

}  // namespace

// Matched without regard to case, so "HLedger" is accepted.
std::optional<JournalFormat> JournalFormatFromText(std::string_view name) {
  if (text::EqualsNoCase(name, "hledger")) return JournalFormat::kHledger;
  if (text::EqualsNoCase(name, "ledger")) return JournalFormat::kLedger;
  if (text::EqualsNoCase(name, "beancount")) return JournalFormat::kBeancount;
  return std::nullopt;
}

Result<JournalSummary> WriteJournal(accounting::Accounting& acc, const JournalRequest& request) {
  // These run before the target is touched, and recalculation runs before LedgerData, which reads
  // the stored balances.
  if (auto rights = CheckExportRights(acc); !rights) return Error{rights.error()};
  if (auto checked = CheckSelection(request.selection); !checked) return Error{checked.error()};
  if (auto recalculated = EnsureRecalculated(acc); !recalculated) return Error{recalculated.error()};
  const LedgerData data(acc, request.selection);

  (void)transfer::RemoveStaleTemporaries(request.output);
  TextOutput out(request.output);
  // Returning here skips Commit, which needs an open file; the target is untouched.
  if (!out.open_error().empty())
    return Error{"Cannot write the journal to " + request.output + ": " + out.open_error()};
  JournalWriter writer(acc, request, data, out);
  // Preamble, then Opening, then the vouchers, so declarations precede all postings and the
  // opening balances precede the period's transactions.
  writer.Preamble();
  writer.Opening();
  ForEachVoucher(acc, request.selection, [&writer](const Voucher& v) { return writer.Transaction(v); });
  // Only after Commit does the journal appear under the target's name; the summary is returned
  // only then.
  if (auto committed = out.Commit(); !committed)
    return Error{"Cannot write the journal to " + request.output + ": " + committed.error()};
  return writer.summary();
}

}  // namespace qv::exports
