/*
 * Adds up account figures over all offices of the profile for the accounting's year. The open
 * office's rows come from ReadLedgerRows with a simplified query. Each other office's account
 * table is then opened by its prefix and read over the same number range and view filter. Rows are
 * merged in a map keyed by account number, so the output is in number order, and figures of the
 * same number are summed. Offices are sorted into added, missing and stale lists, which
 * ConsolidationLine joins into a heading.
 */
#include "consolidation.h"

#include <map>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "catalogue/catalogue.h"
#include "db/table.h"
#include "figure_columns.h"
#include "views/view_filters.h"

namespace qv::reports {

namespace {

// A table of another office's accounting; null when it does not exist.
std::unique_ptr<db::Table> OfficeTable(accounting::Accounting& acc, const std::string& prefix,
                                       const std::string& component) {
  const auto* catalogued = catalogue::ByComponent(component);
  // The table name is the office prefix followed by the catalogue letter of the component.
  const std::string name = prefix + catalogued->letter;
  if (!acc.database().TableExists(name)) return nullptr;
  auto table = std::make_unique<db::Table>(acc.database(), name, catalogued->def);
  table->Open();
  return table;
}

bool NeedsRecalc(accounting::Accounting& acc, const std::string& prefix) {
  auto save = OfficeTable(acc, prefix, "tblSave");
  // A missing or empty save table counts as not needing a recalculation. Otherwise the flag is
  // read from its first record.
  if (!save || save->IsEmpty()) return false;
  save->First();
  return !save->IsNull("NeedRecalc") && save->AsBool("NeedRecalc");
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

ConsolidatedRows ReadConsolidatedRows(accounting::Accounting& acc, const LedgerQuery& query) {
  ConsolidatedRows out;
  LedgerQuery own = query;
  // Level 0 with no memory table makes the own office's rows plain stored-balance rows, comparable
  // with those read from the other offices.
  own.level = 0;
  own.filtered = nullptr;
  std::map<std::int64_t, LedgerRow> merged;
  for (auto& row : ReadLedgerRows(acc, own)) merged.emplace(row.number, std::move(row));
  out.offices.push_back(OfficeNameOf(acc, acc.prefix()));
  if (acc.recalc_mark().NeedsRecalc()) out.stale.push_back(out.offices.back());

  // When a display currency is set, FiguresOf reads the foreign-currency figures for every office.
  const bool foreign = acc.display_currency().DisplayCurrency() != 0;
  const auto keep = accounting::FilterAccounts(own.view);
  const int year = acc.state.year;
  for (const auto& office : acc.profile().offices) {
    const std::string prefix = acc.profile().Prefix(office.code, year);
    // The open office was already read above. Skipping its prefix keeps it from being counted
    // twice.
    if (prefix == acc.prefix()) continue;
    auto accounts = OfficeTable(acc, prefix, "tblAccount");
    if (!accounts) {
      out.missing.push_back(office.name);
      continue;
    }
    out.offices.push_back(office.name);
    if (NeedsRecalc(acc, prefix)) out.stale.push_back(office.name);
    accounts->SetIndex("idxNo");
    accounts->SetRange({db::Value(own.from_no)}, {db::Value(own.to_no)});
    for (accounts->First(); !accounts->Eof(); accounts->Next()) {
      const db::Record& r = accounts->record();
      if (!keep(r)) continue;
      const auto figures = FiguresOf(r, own.from_period, own.to_period, foreign);
      const std::int64_t no = r.AsInt("No");
      // Only the first office with a number supplies the name, key and group. Later offices only
      // add their figures: account 3000 with 100 in A and 50 in B gives 150 under A's name.
      auto [it, added] = merged.try_emplace(no);
      LedgerRow& row = it->second;
      if (added) {
        row.number = no;
        row.key_text = acc.codes().KeyTextOf("tblAccount", r);
        row.name = acc.codes().NameOf("tblAccount", r);
        if (!r.IsNull("GroupNo")) row.group_no = r.AsInt("GroupNo");
        row.sort_value = r.AsInt("SortValue");
      }
      row.figures += figures;
    }
  }
  // Map order puts the rows in account-number order.
  for (auto& [no, row] : merged) out.rows.push_back(std::move(row));
  return out;
}

std::string ConsolidationLine(const ConsolidatedRows& consolidated) {
  // Names are joined with ", ", and each optional part starts with three spaces.
  std::string line = "All offices: " + Joined(consolidated.offices);
  if (!consolidated.missing.empty()) line += "   Missing: " + Joined(consolidated.missing);
  if (!consolidated.stale.empty()) line += "   Not recalculated: " + Joined(consolidated.stale);
  return line;
}

}  // namespace qv::reports
