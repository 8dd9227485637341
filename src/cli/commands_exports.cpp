// The open exports: the audit file for the tax authority, the plain-text
// journals, and the organisation details the audit file needs.
#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "base/text.h"
#include "cli_io.h"
#include "command_registry.h"
#include "exports/journal_file.h"
#include "exports/organisation_details.h"
#include "exports/saft_file.h"
#include "session.h"
#include "vouchers/voucher_dates.h"

namespace qv::cli {
namespace {

using exit_code::kDone;
using exit_code::kRefused;
using exit_code::kUsage;

// Tries the numeric form through ParsePeriodText first; otherwise it compares the text, ignoring
// case, with each period's name from 1 to kClosingPeriod, and the first match wins.
std::optional<int> PeriodOf(const std::string& typed) {
  if (auto p = vouchers::ParsePeriodText(typed)) return p;
  for (int p = 1; p <= accounting::kClosingPeriod; ++p)
    if (text::EqualsNoCase(typed, accounting::PeriodName(p))) return p;
  return std::nullopt;
}

// The parsed options of saft and export-journal; format stays empty for saft, which never accepts
// --format.
struct ExportArgs {
  exports::Selection selection;
  std::string output;
  std::string format;
};

// --from-period, --to-period, --output and, for journals, --format. A usage
// error (printed) gives its status.
std::optional<int> ParseExportArgs(const std::vector<std::string>& args, bool with_format, ExportArgs& out) {
  // Every option takes the next argument as its value, so a last option with nothing after it, or
  // any unknown word, gives the command's usage error.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return UsageError(args[0]);
    // i is advanced past the value here, so the loop's own increment lands on the next option.
    const std::string& v = args[++i];
    if (a == "--from-period" || a == "--to-period") {
      const auto p = PeriodOf(v);
      if (!p) return Fail(fmt::format("{} {}: periods are 1..13 or month names", a, v), kUsage);
      (a == "--from-period" ? out.selection.from_period : out.selection.to_period) = *p;
    } else if (a == "--output") {
      out.output = v;
    } else if (a == "--format" && with_format) {
      out.format = v;
    } else {
      return UsageError(args[0]);
    }
  }
  // Required options are checked after the loop, so all options may come in any order.
  if (out.output.empty()) return Fail("--output FILE is required", kUsage);
  if (with_format && out.format.empty()) return Fail("--format hledger|ledger|beancount is required", kUsage);
  // CheckSelection judges the two periods together once both are known, and its message becomes a
  // usage error.
  if (auto checked = exports::CheckSelection(out.selection); !checked) return Fail(checked.error(), kUsage);
  return std::nullopt;
}

int Saft(Session& session, const std::vector<std::string>& args) {
  ExportArgs parsed;
  // Arguments are checked before the accounting is opened, so a usage error never opens it.
  if (auto status = ParseExportArgs(args, false, parsed)) return *status;
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  // The program's version from QV_VERSION travels with the request, alongside the selection and
  // the output path.
  exports::SaftRequest request{parsed.selection, parsed.output, QV_VERSION};
  auto written = exports::WriteSaft(**opened, request);
  if (!written) return Fail(written.error(), kRefused);
  std::cout << fmt::format("{} transaction(s), {} line(s), debit {:.2f}, credit {:.2f}; {} accounts, {} customers, "
                           "{} suppliers written to {}\n",
                           written->entries, written->lines, written->total_debit, written->total_credit,
                           written->accounts, written->customers, written->suppliers, parsed.output);
  return kDone;
}

int ExportJournal(Session& session, const std::vector<std::string>& args) {
  ExportArgs parsed;
  if (auto status = ParseExportArgs(args, true, parsed)) return *status;
  // The parser only requires the format text to be non-empty; its value is matched here, still
  // before the accounting opens.
  const auto format = exports::JournalFormatFromText(parsed.format);
  if (!format) return Fail("--format " + parsed.format + ": hledger, ledger or beancount", kUsage);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto written = exports::WriteJournal(**opened, {parsed.selection, *format, parsed.output});
  if (!written) return Fail(written.error(), kRefused);
  std::cout << fmt::format("{} transaction(s), {} posting(s) written to {}\n", written->transactions,
                           written->postings, parsed.output);
  return kDone;
}

int SaftDetails(Session& session, const std::vector<std::string>& args) {
  // Every --set pair is checked against the field list before the accounting is opened; each
  // change pairs the field's description with the new text.
  std::vector<std::pair<const exports::DetailField*, std::string>> changes;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--set" || i + 1 >= args.size()) return UsageError(args[0]);
    const std::string& pair = args[++i];
    const auto eq = pair.find('=');
    // Text with no '=' is treated like an unknown name; the name is whatever comes before the
    // first '='.
    const auto* field = eq == std::string::npos ? nullptr : exports::FindDetailField(pair.substr(0, eq));
    // The error message appends the names of all fields, one per indented line.
    if (!field) return Fail("--set " + pair + ": NAME=VALUE with a name of the list below\n" + [] {
      std::string names;
      for (const auto& f : exports::DetailFields()) names += std::string("  ") + f.name + "\n";
      return names;
    }(), kUsage);
    // The value is everything after the first '=', so NAME=a=b stores a=b and NAME= stores an
    // empty text.
    changes.emplace_back(field, pair.substr(eq + 1));
  }
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  auto& db = acc.database();
  const std::string org = acc.profile().code;
  auto details = exports::ReadOrganisationDetails(db, org);
  // Export rights are checked only when something changes; listing the details needs none.
  if (!changes.empty()) {
    if (auto rights = exports::CheckExportRights(acc); !rights) return Fail(rights.error(), kRefused);
    // Each field description carries a pointer to the details member it edits.
    for (const auto& [field, value] : changes) details.*(field->member) = value;
    if (auto stored = exports::StoreOrganisationDetails(db, org, details); !stored) return Fail(stored.error(), kUsage);
    // Reading back after storing prints what the database now holds rather than the edited copy.
    details = exports::ReadOrganisationDetails(db, org);
  }
  // Every field is printed with its caption and a required marker, whether or not it was changed.
  for (const auto& f : exports::DetailFields())
    std::cout << fmt::format("{:<20} {:<30} {}{}\n", f.name, details.*(f.member), f.caption,
                             f.required ? " (required)" : "");
  return kDone;
}

const CommandRegistrar kSaft("saft", {Saft, "saft [--from-period P] [--to-period P] --output FILE",
                                      "the general ledger of the selected periods as a SAF-T Financial 1.30 file "
                                      "for the tax authority (accounts rights)"});
const CommandRegistrar kJournal(
    "export-journal", {ExportJournal,
                       "export-journal --format hledger|ledger|beancount [--from-period P] [--to-period P] "
                       "--output FILE",
                       "the vouchers of the selected periods as a plain-text journal (accounts rights)"});
const CommandRegistrar kSaftDetails("saft-details",
                                    {SaftDetails, "saft-details [--set NAME=VALUE]...",
                                     "the organisation's registration number, address and contact person that "
                                     "the SAF-T file names; --set changes them (accounts rights)"});

}  // namespace
}  // namespace qv::cli
