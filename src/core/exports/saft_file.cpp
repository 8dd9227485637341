/*
 * Writes the tax audit file of the general ledger. WriteSaft first runs every check that can
 * refuse the export, then builds the ledger data and opens an XmlOutput. A SaftWriter then fills
 * the root AuditFile element in three parts: Header, MasterFiles and Entries. CountEntries must
 * run before Entries, because the entry count and the debit and credit totals are written ahead of
 * the transactions they sum. The writer's summary_ counters are filled by CountEntries,
 * MasterFiles and Parties, and WriteSaft returns them once Commit has renamed the file into place.
 */
#include "exports/saft_file.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "base/text.h"
#include "exports/organisation_details.h"
#include "exports/xml_output.h"
#include "transfer/file_io.h"

namespace qv::exports {
namespace {

// The root element's namespace; every element written inside AuditFile inherits it.
constexpr const char* kNamespace = "urn:StandardAuditFile-Taxation-Financial:NO";
// Indexed by level minus 2, so level 2 maps to "AVD" and level 5 to "DIM3"; both AnalysisTypes and
// WriteLine rely on this mapping.
constexpr const char* kDimTypes[] = {"AVD", "DIM1", "DIM2", "DIM3"};  // levels 2..5

// True only for exactly `length` ASCII capitals. With length 2, "NO" passes, while "no" and "NOR"
// both fail.
bool IsIsoCode(const std::string& code, std::size_t length) {
  if (code.size() != length) return false;
  for (char c : code)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// The creation date uses the workstation's local calendar day, formatted as YYYY-MM-DD.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The day is taken by flooring the time point to whole days of its clock, with no time-zone
// conversion applied.
std::string IsoDay(const db::DateTime& t) {
  const auto days = std::chrono::floor<std::chrono::days>(t);
  const std::chrono::year_month_day ymd{days};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

// A first name and a last name from one "contact" text; nullopt when it
// does not hold two words.
std::optional<std::pair<std::string, std::string>> SplitName(const std::string& full) {
  // The split is at the last space, so "Anna Maria Berg" gives "Anna Maria" and "Berg". Trimming
  // first keeps the last word non-empty, and a one-word or empty text yields nullopt.
  const std::string trimmed = text::Trim(full);
  const auto space = trimmed.find_last_of(' ');
  if (space == std::string::npos) return std::nullopt;
  return std::make_pair(text::Trim(trimmed.substr(0, space)), trimmed.substr(space + 1));
}

// Holds references only, so acc, request, data, details and out must outlive it. Its public calls
// must come in the order CountEntries, Header, MasterFiles, Entries.
class SaftWriter {
 public:
  SaftWriter(accounting::Accounting& acc, const SaftRequest& request, const LedgerData& data,
             const OrganisationDetails& details, XmlOutput& out)
      : acc_(acc), request_(request), data_(data), details_(details), out_(out) {}

  void Header() {
    out_.Start("Header");
    out_.Text("AuditFileVersion", "1.30");
    out_.Text("AuditFileCountry", "NO");
    out_.Text("AuditFileDateCreated", Today());
    out_.Text("SoftwareCompanyName", "Quorvant");
    out_.Text("SoftwareID", "Quorvant Accounts");
    // The version element is never left empty; "unknown" stands in when the request carries none.
    out_.Text("SoftwareVersion", request_.software_version.empty() ? "unknown" : request_.software_version);
    out_.Start("Company");
    out_.Text("RegistrationNumber", details_.registration_number);
    out_.Text("Name", acc_.profile().name);
    Address(details_.street, details_.building_number, details_.city, details_.postal_code, details_.country);
    out_.Start("Contact");
    out_.Start("ContactPerson");
    out_.Text("FirstName", details_.contact_first_name);
    out_.Text("LastName", details_.contact_last_name);
    out_.End();
    out_.Optional("Telephone", details_.telephone);
    out_.Optional("Email", details_.email);
    out_.End();
    out_.End();
    out_.Text("DefaultCurrencyCode", data_.native_currency());
    out_.Start("SelectionCriteria");
    out_.Text("PeriodStart", std::to_string(request_.selection.from_period));
    out_.Text("PeriodStartYear", std::to_string(data_.year()));
    out_.Text("PeriodEnd", std::to_string(request_.selection.to_period));
    out_.Text("PeriodEndYear", std::to_string(data_.year()));
    out_.End();
    // Characters 4 and 5 of the accounting prefix are written as the office.
    out_.Text("HeaderComment", "Office " + acc_.prefix().substr(3, 2) + ", accounting " + acc_.prefix());
    out_.Text("TaxAccountingBasis", "A");
    out_.Optional("UserID", acc_.login.user_id);
    out_.End();
  }

  void MasterFiles() {
    out_.Start("MasterFiles");
    // The list, when written, holds at least one account.
    if (!data_.accounts().empty()) out_.Start("GeneralLedgerAccounts");
    for (const auto& a : data_.accounts()) {
      out_.Start("Account");
      out_.Text("AccountID", std::to_string(a.no));
      out_.Text("AccountDescription", a.name);
      out_.Text("GroupingCategory", a.grouping_category);
      out_.Text("GroupingCode", a.grouping_code);
      out_.Text("AccountType", "GL");
      BalancePair(a.balances);
      out_.End();
      ++summary_.accounts;
    }
    if (!data_.accounts().empty()) out_.End();
    // Customers are written before suppliers; each group is filtered out of the same party list.
    Parties(false);
    Parties(true);
    AnalysisTypes();
    out_.End();
  }

  // Counts the transactions and their totals before they are written: the
  // totals lead the entries.
  void CountEntries() {
    // Walks the same selection that Entries walks later. Both passes must see the same vouchers,
    // or the totals will not match the transactions.
    ForEachVoucher(acc_, request_.selection, [this](const Voucher& v) {
      ++summary_.entries;
      for (const auto& l : v.lines) {
        ++summary_.lines;
        (l.debit ? summary_.total_debit : summary_.total_credit) += NativeAmount(l);
      }
      return true;
    });
  }

  void Entries() {
    out_.Start("GeneralLedgerEntries");
    out_.Text("NumberOfEntries", std::to_string(summary_.entries));
    out_.Amount("TotalDebit", summary_.total_debit);
    out_.Amount("TotalCredit", summary_.total_credit);
    // Without entries, only the zero count and totals are written, with no Journal element.
    if (summary_.entries > 0) {
      out_.Start("Journal");
      out_.Text("JournalID", "GL");
      out_.Text("Description", "General ledger");
      out_.Text("Type", "GL");
      ForEachVoucher(acc_, request_.selection, [this](const Voucher& v) {
        Transaction(v);
        return true;
      });
      out_.End();
    }
    out_.End();
  }

  const SaftSummary& summary() const { return summary_; }

 private:
  void Address(const std::string& street, const std::string& number, const std::string& city,
               const std::string& postal_code, const std::string& country) {
    // An invalid country is dropped rather than written. Address is omitted altogether when every
    // part is empty and no valid country remains.
    const bool iso_country = IsIsoCode(country, 2);
    if (street.empty() && number.empty() && city.empty() && postal_code.empty() && !iso_country) return;
    out_.Start("Address");
    out_.Optional("StreetName", street);
    out_.Optional("Number", number);
    out_.Optional("City", city);
    out_.Optional("PostalCode", postal_code);
    if (iso_country) out_.Text("Country", country);
    out_.End();
  }

  void BalancePair(const Balances& b) {
    // The sign chooses the element. An opening of -250.5 is written as OpeningCreditBalance
    // 250.50, while zero is written as a debit of 0.00.
    if (b.opening >= 0) out_.Amount("OpeningDebitBalance", b.opening);
    else out_.Amount("OpeningCreditBalance", -b.opening);
    if (b.closing >= 0) out_.Amount("ClosingDebitBalance", b.closing);
    else out_.Amount("ClosingCreditBalance", -b.closing);
  }

  void Parties(bool suppliers) {
    bool any = false;
    for (const auto& p : data_.parties()) {
      if (p.supplier != suppliers) continue;
      if (!any) out_.Start(suppliers ? "Suppliers" : "Customers");
      any = true;
      out_.Start(suppliers ? "Supplier" : "Customer");
      out_.Text("Name", p.name);
      // Both address lines are joined into one street text. The building number is left empty, so
      // Address omits it.
      const std::string street = p.address2.empty() ? p.address1 : p.address1 + ", " + p.address2;
      Address(street, "", p.city, p.zip, p.country);
      // Contact is written when the contact text splits into two names or a phone is known. An
      // unsplittable contact goes whole into LastName, and "-" fills any name that is missing.
      if (const auto person = SplitName(p.contact); person || !p.phone.empty()) {
        out_.Start("Contact");
        out_.Start("ContactPerson");
        out_.Text("FirstName", person ? person->first : std::string("-"));
        out_.Text("LastName", person ? person->second : (p.contact.empty() ? std::string("-") : p.contact));
        out_.End();
        // Phone and fax are cut to 18 characters by text::Left.
        out_.Optional("Telephone", text::Left(p.phone, 18));
        out_.Optional("Fax", text::Left(p.fax, 18));
        out_.End();
      }
      out_.Text(suppliers ? "SupplierID" : "CustomerID", std::to_string(p.no));
      out_.Start("BalanceAccount");
      // A party without a collective account gets a BalanceAccount holding only its balances.
      if (p.collective_account != 0) out_.Text("AccountID", std::to_string(p.collective_account));
      BalancePair(p.balances);
      out_.End();
      out_.End();
      ++(suppliers ? summary_.suppliers : summary_.customers);
    }
    if (any) out_.End();
  }

  void AnalysisTypes() {
    if (data_.dims().empty()) return;
    out_.Start("AnalysisTypeTable");
    for (const auto& d : data_.dims()) {
      out_.Start("AnalysisTypeTableEntry");
      out_.Text("AnalysisType", kDimTypes[d.level - 2]);
      out_.Text("AnalysisTypeDescription", data_.LevelCaption(d.level));
      out_.Text("AnalysisID", d.key);
      out_.Text("AnalysisIDDescription", d.name);
      out_.End();
    }
    out_.End();
  }

  void Transaction(const Voucher& v) {
    // All three dates of the transaction are derived from this one voucher date.
    const std::string date = IsoDate(data_.year(), v.date);
    std::string description;
    // The description is the first non-empty line text. Without one, it becomes "Voucher 17" for
    // voucher 17.
    for (const auto& l : v.lines)
      if (!l.text.empty()) {
        description = l.text;
        break;
      }
    out_.Start("Transaction");
    out_.Text("TransactionID", std::to_string(v.no));
    out_.Text("Period", std::to_string(v.period));
    out_.Text("PeriodYear", std::to_string(data_.year()));
    out_.Text("TransactionDate", date);
    out_.Text("VoucherType", "GL");
    out_.Text("Description", description.empty() ? "Voucher " + std::to_string(v.no) : description);
    // The day the voucher was added, or its voucher date when no added time is stored.
    out_.Text("SystemEntryDate", v.added ? IsoDay(*v.added) : date);
    out_.Text("GLPostingDate", date);
    for (const auto& l : v.lines) WriteLine(l);
    out_.End();
  }

  void WriteLine(const exports::Line& l) {
    out_.Start("Line");
    out_.Text("RecordID", std::to_string(l.no));
    // A negative account number marks a customer or supplier line. Such a line is posted to the
    // party's collective account and carries the party's ID; a number with no matching party is
    // written as it stands.
    const Party* party = l.account < 0 ? data_.FindParty(-l.account) : nullptr;
    out_.Text("AccountID", std::to_string(party ? party->collective_account : l.account));
    // The four dimension slots stand for levels 2 to 5. Empty slots and values not found in the
    // ledger data are skipped.
    for (int i = 0; i < 4; ++i) {
      if (!l.dims[i]) continue;
      const DimValue* d = data_.FindDim(i + 2, *l.dims[i]);
      if (!d) continue;
      out_.Start("Analysis");
      out_.Text("AnalysisType", kDimTypes[i]);
      out_.Text("AnalysisID", d->key);
      out_.End();
    }
    if (party) out_.Text(party->supplier ? "SupplierID" : "CustomerID", std::to_string(party->no));
    out_.Text("Description", l.text);
    out_.Start(l.debit ? "DebitAmount" : "CreditAmount");
    out_.Amount("Amount", NativeAmount(l));
    if (l.currency >= 2) {
      // Kept in a foreign currency only: the native ledger counts nothing for it.
      const std::string code = data_.CurrencyCode(l.currency);
      // A currency code that is not three capitals leaves only the native amount on the line.
      if (IsIsoCode(code, 3)) {
        out_.Text("CurrencyCode", code);
        out_.Amount("CurrencyAmount", l.amount);
      }
    }
    out_.End();
    out_.End();
  }

  accounting::Accounting& acc_;
  const SaftRequest& request_;
  const LedgerData& data_;
  const OrganisationDetails& details_;
  XmlOutput& out_;
  SaftSummary summary_;
};

}  // namespace

// The checks run in this order, and any refusal returns before the output is opened, so no file is
// touched.
Result<SaftSummary> WriteSaft(accounting::Accounting& acc, const SaftRequest& request) {
  if (auto rights = CheckExportRights(acc); !rights) return Error{rights.error()};
  if (auto checked = CheckSelection(request.selection); !checked) return Error{checked.error()};
  const auto details = ReadOrganisationDetails(acc.database(), acc.profile().code);
  if (const auto missing = MissingDetails(details); !missing.empty()) {
    std::string names;
    // The missing captions are joined with ", " into a single message.
    for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
    return Error{"The organisation's details for the audit file are missing: " + names + "."};
  }
  // Balances must be recalculated before LedgerData reads them.
  if (auto recalculated = EnsureRecalculated(acc); !recalculated) return Error{recalculated.error()};
  const LedgerData data(acc, request.selection);
  if (!IsIsoCode(data.native_currency(), 3))
    return Error{"The native currency \"" + data.native_currency() + "\" is not a three-letter currency code."};
  if (const auto unmapped = data.UnmappedAccounts(); !unmapped.empty()) {
    std::string list;
    for (const auto& a : unmapped) list += "\n  " + a;
    return Error{fmt::format("{} account(s) have no grouping category and code:{}", unmapped.size(), list)};
  }

  (void)transfer::RemoveStaleTemporaries(request.output);
  // Any return after this point lets XmlOutput's destructor remove the temporary file, so a failed
  // export leaves nothing under the target name.
  XmlOutput out(request.output);
  if (!out.open_error().empty())
    return Error{"Cannot write the audit file to " + request.output + ": " + out.open_error()};
  SaftWriter writer(acc, request, data, details, out);
  writer.CountEntries();
  out.StartWithNamespace("AuditFile", kNamespace);
  writer.Header();
  writer.MasterFiles();
  writer.Entries();
  out.End();
  if (auto committed = out.Commit(); !committed)
    return Error{"Cannot write the audit file to " + request.output + ": " + committed.error()};
  return writer.summary();
}

}  // namespace qv::exports
