#include "recalc/budget_pass.h"

#include <cstdlib>
#include <map>
#include <tuple>

#include "accounting/display_currency.h"
#include "db/ledger_queries.h"
#include "db/queries.h"
#include "fmt/format.h"

namespace qv::recalc {
namespace {

struct Item {
  std::int64_t rid = 0;
  std::array<std::int64_t, kCacheLevels> key{};
  std::array<bool, kCacheLevels> has_key{};
  std::array<double, kBudgetColumns> bud{};
  // The index orders an empty field like 0, but an item without a
  // department is not the item of department 0: duplicates share both the
  // numbers and which of them are empty.
  bool operator<(const Item& other) const { return std::tie(key, has_key) < std::tie(other.key, other.has_key); }
};

std::vector<Item> ReadItems(RunState& run) {
  std::vector<std::string> columns{"_rid"};
  for (int c = 1; c <= kCacheLevels; ++c) columns.emplace_back(KeyFieldOfCache(c));
  for (int k = 1; k <= kBudgetColumns; ++k) columns.push_back("Bud" + std::to_string(k));
  std::vector<Item> items;
  auto st = db::SelectInIndexOrder(run.backend(), run.T("tblBudgetD"), run.Def("tblBudgetD"), "idxAllDims", columns);
  while (st->Step()) {
    Item item;
    item.rid = IntAt(*st, 0);
    for (int c = 0; c < kCacheLevels; ++c) item.key[c] = IntAt(*st, 1 + c, &item.has_key[c]);
    for (int k = 0; k < kBudgetColumns; ++k) item.bud[k] = FloatAt(*st, 1 + kCacheLevels + k);
    items.push_back(item);
  }
  return items;
}

void DeleteRow(RunState& run, const std::string& component, std::int64_t rid) {
  db::DeleteRow(run.backend(), run.T(component), rid);
}

// Adds the item to every entry it names; false when one of them is missing.
bool AddToCaches(RunState& run, const Item& item, double rate) {
  if (run.cache(1).empty()) return true;
  bool found_all = true;
  for (int c = 1; c <= kCacheLevels; ++c) {
    if (!run.InUse(c) || !item.has_key[c - 1]) continue;
    LedgerEntry* entry = run.cache(c).Find(item.key[c - 1]);
    if (!entry) {
      run.errors.AddErrorLine(fmt::format("{} {} used in budget NOT found.  It will be erased!!!", run.LevelName(0),
                                          std::llabs(static_cast<long long>(item.key[c - 1]))));
      found_all = false;
      continue;
    }
    ++entry->bud_count;
    for (int k = 0; k < kBudgetColumns; ++k) {
      entry->column_budget[k] += item.bud[k];
      entry->for_column_budget[k] += item.bud[k] * rate;
    }
  }
  return found_all;
}

// Removes every master still carrying the placeholder name, last to first in stored order.
void DeletePlaceholderMasters(RunState& run) {
  std::vector<std::int64_t> placeholders;
  auto st = db::SelectNewestFirst(run.backend(), run.T("tblBudgetM"), {"_rid", "NativeName"});
  while (st->Step()) {
    const db::Value name = st->Column(1, db::FieldType::Name);
    if (const auto* s = std::get_if<std::string>(&name); s && *s == kPlaceholderMasterName)
      placeholders.push_back(IntAt(*st, 0));
  }
  st.reset();
  for (const auto rid : placeholders) DeleteRow(run, "tblBudgetM", rid);
}

}  // namespace

void CalculateBudget(RunState& run, ReportBudgetTarget* report) {
  const auto& rates = run.acc.display_currency().rate_list();
  const double rate = rates.empty() ? 0.0 : rates.front().rate;
  std::vector<Item> items = ReadItems(run);
  if (report) {
    std::erase_if(items, [&](const Item& item) {
      std::array<std::optional<std::int64_t>, 4> dims;
      for (int k = 0; k < 4; ++k)
        if (item.has_key[k + 1]) dims[k] = item.key[k + 1];
      return !report->Accepts(dims);
    });
  }
  const long long count = static_cast<long long>(items.size());
  const std::string step = fmt::format("Calculating budget ({}) records", count);
  // Positions of the items of each key, in index order. Since empty and 0
  // order alike, the items of one key need not stand together.
  std::map<Item, std::vector<size_t>, std::less<>> same_key;
  for (size_t i = 0; i < items.size(); ++i) same_key[items[i]].push_back(i);
  std::vector<bool> gone(items.size(), false);
  long long visited = 0;
  for (size_t i = items.size(); i-- > 0;) {
    if (visited++ % 10 == 0) run.Step(step);
    ++run.done;
    if (gone[i]) continue;
    // All but the first item of a key in index order go, last first.
    auto& positions = same_key[items[i]];
    if (positions.size() > 1) {
      try {
        while (positions.size() > 1) {
          run.acc.messages().Information(
              "Excess budget item deleted!\n\nPlease mention to Quorvant if you get this\n"
              "error message on subsequent recalcs.");
          DeleteRow(run, "tblBudgetD", items[positions.back()].rid);
          gone[positions.back()] = true;
          positions.pop_back();
        }
      } catch (const std::exception&) {
        // A duplicate that cannot be removed now is met again by the next run.
      }
      continue;
    }
    const Item& item = items[i];
    bool keep = true;
    if (!item.has_key[0] || item.key[0] == 0) {
      keep = false;
      run.errors.AddErrorLine("Account number is ZERO in an item\nin the budget table!");
    } else if (report) {
      report->Add(item.key[0], item.bud, rate);
    } else {
      keep = AddToCaches(run, item, rate);
    }
    if (std::all_of(item.bud.begin(), item.bud.end(), [](double b) { return b == 0.0; })) keep = false;
    if (!keep) {
      DeleteRow(run, "tblBudgetD", item.rid);
      gone[i] = true;
    }
  }
  DeletePlaceholderMasters(run);
}

void SumCorporateBudgets(RunState& run, bool foreign) {
  if (db::CountRows(run.backend(), run.T("tblCorporate")) == 0) return;
  const std::string& corporate = run.T("tblCorporate");
  const std::string& accounts = run.T("tblAccount");
  db::ClearCorporateSums(run.backend(), corporate);
  db::SumCorporateBudget(run.backend(), corporate, accounts, foreign ? "CalcedForBudget" : "CalcedBudget");
  const auto lost =
      db::AccountsWithUnknownCorporate(run.backend(), accounts, run.Def("tblAccount"), "idxNo", corporate);
  for (const auto& [rid, no, alt_no] : lost) {
    db::SetColumnOfRow(run.backend(), accounts, rid, "ExportCodeInt", db::Value{});
    run.acc.messages().Information(fmt::format(
        "Alternative number: {}\n not found in corporate table!\nIt will now be deleted.\n(Real account number: {}",
        alt_no, no));
  }
}

}  // namespace qv::recalc
