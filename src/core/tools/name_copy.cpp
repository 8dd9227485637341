/*
 * Copies reusable master data from this year into next year's tables. CopyReusableData asks about
 * each chosen table in CopyOrder before any copying. A next-year table that holds more than its
 * defaults may be overwritten only after the person confirms. It also counts the voucher texts.
 * Then, in one transaction, it copies each accepted table through TableCopier::Copy, copies the
 * voucher texts, and marks next year as needing recalculation. Copy picks a rule per table:
 * existing next-year records are kept, and new records arrive with cleared balances and figures.
 */
#include "tools/name_copy.h"

#include <fmt/format.h>

#include "accounting/recalc_mark.h"
#include "accounting/text_register.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "db/database.h"
#include "tools/next_year.h"

namespace qv::tools {
namespace {

constexpr long long kProgressEvery = 10;

// The order in which the chosen tables are copied: the dialog's order, with
// budget, quick-voucher and cost-sharing lines before their masters.
const std::vector<std::string>& CopyOrder() {
  static const std::vector<std::string> order{"tblAccount", "tblDebCrd", "tblAccGrp", "tblDebCrdGrp", "tblDept",
                                              "tblDim1",    "tblDim2",   "tblDim3",   "tblUser",      "tblBudgetD",
                                              "tblBudgetM", "tblQuickD", "tblQuickM", "tblFavText",   "tblCostD",
                                              "tblCostM",   "tblExpGrp", "tblOption"};
  return order;
}

enum class CopyRule { kByKey, kGroups, kBudgetLines, kFavouriteTexts, kPreferences };

// Every table not named here is matched by key on idxNo.
CopyRule RuleOf(const std::string& component) {
  if (component == "tblOption") return CopyRule::kPreferences;
  if (component == "tblBudgetD") return CopyRule::kBudgetLines;
  if (component == "tblFavText") return CopyRule::kFavouriteTexts;
  if (component == "tblAccGrp" || component == "tblDebCrdGrp") return CopyRule::kGroups;
  return CopyRule::kByKey;
}

// How many records a freshly created accounting already holds in the table.
long long DefaultRecords(const accounting::Accounting& acc, const std::string& component) {
  if (component == "tblAccGrp") return static_cast<long long>(acc.profile().account_groups.size());
  if (component == "tblDebCrdGrp") return static_cast<long long>(acc.profile().debcred_groups.size());
  if (component == "tblOption" || component == "tblUser") return 1;
  return 0;
}

std::vector<db::Value> KeyOf(const db::Table& table, const std::vector<std::string>& fields) {
  std::vector<db::Value> key;
  for (const auto& f : fields) key.push_back(table.Get(f));
  return key;
}

// Throws logic_error when the catalogue entry has no index of that name.
const std::vector<std::string>& IndexFields(const catalogue::TableSpec& entry, const std::string& index) {
  for (const auto& i : entry.def.indexes)
    if (i.name == index) return i.fields;
  throw std::logic_error("no index " + index + " on " + entry.component);
}

class TableCopier {
 public:
  TableCopier(accounting::Accounting& acc, const YearPair& years) : acc_(acc), years_(years) {}

  // Whether the table is to be copied: asks before touching a next-year table
  // that holds more than its defaults. The error that stops the step when a
  // table of either year is missing.
  Result<bool> Ask(const std::string& component) {
    const auto& entry = *catalogue::ByComponent(component);
    auto source = OpenYearTable(acc_, acc_.prefix(), component, "");
    auto target = OpenYearTable(acc_, years_.next_prefix, component, "");
    if (!source || !target) return Error{MissingNextYearText(years_.next)};
    // Confirming overwrites the table; declining leaves it out, and the caller lists it as
    // skipped.
    return target->RecordCount() <= DefaultRecords(acc_, component) ||
           acc_.messages().Confirm("The " + entry.display_name + " table contains ALREADY some records!\n" +
                                   "Do you still want to overwrite this with data from last year?");
  }

  // nullopt when the table was copied; the error that stops the step otherwise.
  std::optional<std::string> Copy(const std::string& component, NameCopyReport& report) {
    const auto& entry = *catalogue::ByComponent(component);
    const CopyRule rule = RuleOf(component);
    // Each rule looks up target records through its own index, whose fields form the key read from
    // the source record.
    const std::string index = rule == CopyRule::kPreferences      ? ""
                              : rule == CopyRule::kBudgetLines    ? "idxAllDims"
                              : rule == CopyRule::kFavouriteTexts ? "idxText"
                                                                  : "idxNo";
    auto source = OpenYearTable(acc_, acc_.prefix(), component, rule == CopyRule::kPreferences ? "" : "idxNo");
    auto target = OpenYearTable(acc_, years_.next_prefix, component, index);
    if (!source || !target) return MissingNextYearText(years_.next);

    long long added = 0, n = 0;
    const auto& key_fields = rule == CopyRule::kPreferences ? std::vector<std::string>{} : IndexFields(entry, index);
    for (source->First(); !source->Eof(); source->Next()) {
      if (++n % kProgressEvery == 0)
        acc_.progress().Step(n, "Copying records from " + entry.display_name + ". record #" + std::to_string(n));
      // Preferences use only the first source record. It overwrites next year's single record,
      // which is appended when the table is empty, and Year is set to next year before the loop
      // ends.
      if (rule == CopyRule::kPreferences) {
        target->First();
        if (target->IsEmpty()) target->Append();
        else target->Edit();
        if (auto problem = CopyFields(*source, *target, entry)) return problem;
        target->Set("Year", std::int64_t{years_.next});
        target->Post();
        ++added;
        break;
      }
      const auto key = KeyOf(*source, key_fields);
      // A record that next year already has is left as it is. The one exception is a group whose
      // BalanceAccount is 0 next year but set this year; that field alone is filled in.
      if (target->FindKey(key, rule == CopyRule::kBudgetLines)) {
        if (rule == CopyRule::kGroups && target->HasField("BalanceAccount") && target->AsInt("BalanceAccount") == 0 &&
            source->AsInt("BalanceAccount") != 0) {
          target->Edit();
          target->Set("BalanceAccount", source->Get("BalanceAccount"));
          acc_.services().StampRecord(*target, acc_.login.user_no, false);
          target->Post();
        }
        continue;
      }
      // The number is taken before the append, while the target stands still.
      const long long next_fav_no =
          rule == CopyRule::kFavouriteTexts ? acc_.services().FFLastNumber(*target, "idxNo", "No") + 1 : 0;
      target->Append();
      if (auto problem = CopyFields(*source, *target, entry)) return problem;
      // Budget lines arrive without amounts; CarryBalancesForward fills Bud1 later.
      if (rule == CopyRule::kBudgetLines)
        for (const char* bud : {"Bud1", "Bud2", "Bud3", "Bud4"}) target->Clear(bud);
      if (rule == CopyRule::kFavouriteTexts) target->Set("No", std::int64_t{next_fav_no});
      if (target->HasField("OpenBalance")) target->Clear("OpenBalance");
      // Last year's lines are counted and summed into no figure of next year.
      if (target->HasField("TransCount")) target->Set("TransCount", std::int64_t{0});
      for (const char* figures : {"baMnthLedge", "baForeignLedge", "baDebitLedge", "baForDebitLedge"})
        if (target->HasField(figures)) target->Clear(figures);
      acc_.services().StampRecord(*target, acc_.login.user_no, true);
      target->Post();
      ++added;
    }
    // added counts appended records, plus the one preferences record; groups that were only
    // updated are not counted.
    report.added[component] = added;
    return std::nullopt;
  }

 private:
  // Every stored, non-empty field by name.
  std::optional<std::string> CopyFields(const db::Table& source, db::Table& target, const catalogue::TableSpec& entry) {
    const auto& fields = source.def().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto& value = source.Get(fields[i].name);
      // Null source values leave the target field at its default.
      if (db::IsNull(value)) continue;
      // A source field that the target lacks cancels the edit and returns an error naming the
      // field's position and name; the whole step then stops.
      if (!target.HasField(fields[i].name)) {
        target.Cancel();
        return fmt::format("Error copying field no {} name: {} in {}", i, fields[i].name, entry.display_name);
      }
      target.Set(fields[i].name, value);
    }
    return std::nullopt;
  }

  accounting::Accounting& acc_;
  // Held by reference, so the YearPair passed in must outlive the copier.
  const YearPair& years_;
};

// This year's voucher texts counted again by the purge, and how many are
// used often enough to be copied.
Result<void> CountVoucherTexts(accounting::Accounting& acc, const YearPair& years, int texts_min) {
  // The purge runs before the range is set, so the count reflects the recounted Used values.
  auto purged = acc.text_register().PurgeTransactionTexts("Click OK to copy the most used texts to next year.");
  if (!purged) return Error{purged.error()};
  auto source = OpenYearTable(acc, acc.prefix(), "tblTransTxt", "idxUsed");
  auto target = OpenYearTable(acc, years.next_prefix, "tblTransTxt", "idxText");
  if (!source || !target) return Error{MissingNextYearText(years.next)};
  // Only texts used at least texts_min times fall in this range on idxUsed.
  source->SetRange({std::int64_t{texts_min}}, {std::int64_t{65535}});
  acc.messages().Information(std::to_string(source->RecordCount()) + " text items will be transferred.");
  return {};
}

// The most used voucher texts that next year lacks.
long long CopyVoucherTexts(accounting::Accounting& acc, const YearPair& years, int texts_min) {
  auto source = OpenYearTable(acc, acc.prefix(), "tblTransTxt", "idxUsed");
  auto target = OpenYearTable(acc, years.next_prefix, "tblTransTxt", "idxText");
  // The same range as in CountVoucherTexts, so the copied texts are the ones announced.
  source->SetRange({std::int64_t{texts_min}}, {std::int64_t{65535}});
  long long added = 0, n = 0;
  for (source->First(); !source->Eof(); source->Next()) {
    if (++n % kProgressEvery == 0) acc.progress().Step(n, "Copying voucher texts. Record #" + std::to_string(n));
    // The first letter is raised before the lookup, so a text that differs from next year's only
    // in its first letter is not copied again.
    const std::string text = text::RaiseFirstLetter(source->AsString("Text"));
    if (target->FindKey({text})) continue;
    // Each new text takes the first vacant number from 1 in next year's table.
    const long long no = acc.services().FFLastVacantNo(*target, "idxNo", 1, "No");
    target->Append();
    target->Set("No", std::int64_t{no});
    target->Set("Text", text);
    target->Set("Used", source->AsInt("Used"));
    target->Post();
    ++added;
  }
  return added;
}

}  // namespace

// A number after the tables is the item's dimension_level, which DefaultNameCopyChoice compares
// with the accounting's dimension count.
const std::vector<NameCopyItem>& NameCopyItems() {
  static const std::vector<NameCopyItem> items{
      {"Accounts", {"tblAccount"}},
      {"Debtors/creditors", {"tblDebCrd"}},
      {"Debtor/creditor groups", {"tblDebCrdGrp"}},
      {"Account groups", {"tblAccGrp"}},
      {"", {"tblDept"}, 2},
      {"Dim1", {"tblDim1"}, 3},
      {"Dim2", {"tblDim2"}, 4},
      {"Dim3", {"tblDim3"}, 5},
      {"Users", {"tblUser"}},
      {"Budget", {"tblBudgetD", "tblBudgetM"}},
      {"QuickVouchers", {"tblQuickD", "tblQuickM"}},
      {"Preferences", {"tblOption"}},
      {"Export groups", {"tblExpGrp"}},
      {"Favorite texts", {"tblFavText"}},
      {"Cost sharing", {"tblCostD", "tblCostM"}},
  };
  return items;
}

NameCopyChoice DefaultNameCopyChoice(const accounting::Accounting& acc) {
  NameCopyChoice choice;
  for (const auto& item : NameCopyItems())
    if (item.dimension_level < acc.dim_level_count())
      choice.components.insert(item.components.begin(), item.components.end());
  return choice;
}

Result<NameCopyReport> CopyReusableData(accounting::Accounting& acc, const NameCopyChoice& choice) {
  if (auto allowed = CheckYearEndRights(acc, "copy data to next year"); !allowed) return Error{allowed.error()};
  const auto years = YearsOf(acc);
  NameCopyReport report;
  TableCopier copier(acc, years);
  // Every question first, then the copy in one transaction: a copy stopped
  // half-way leaves next year as it was, and running it again copies it all.
  std::vector<std::string> chosen;
  // All questions come before the transaction opens, so no question is shown while next year's
  // tables are being written.
  for (const auto& component : CopyOrder()) {
    if (!choice.components.count(component)) continue;
    const auto* entry = catalogue::ByComponent(component);
    // A table that does not take part at this dimension count is left out without being listed as
    // skipped.
    if (!catalogue::TakesPart(*entry, acc.dim_level_count())) continue;
    auto wanted = copier.Ask(component);
    if (!wanted) return Error{wanted.error()};
    if (*wanted) chosen.push_back(component);
    else report.skipped.push_back(component);
  }
  // The purge and count also run before the transaction and the progress window.
  if (choice.texts)
    if (auto counted = CountVoucherTexts(acc, years, choice.texts_min); !counted) return Error{counted.error()};

  auto& progress = acc.progress();
  progress.Start(fmt::format("Copies all reuseable data from {} to {}", years.year, years.next), 0);
  db::Transaction tx(acc.database());
  for (const auto& component : chosen) {
    // The first table that fails ends the step before Commit, after closing the progress window.
    if (auto problem = copier.Copy(component, report)) {
      progress.Finish();
      return Error{*problem};
    }
  }
  if (choice.texts) report.texts_added = CopyVoucherTexts(acc, years, choice.texts_min);
  // The recalculation mark is set inside the transaction, so it is committed together with the
  // copied data.
  MarkNextYearNeedsRecalc(acc, years);
  tx.Commit();
  progress.Finish();
  acc.recalc_mark().MarkNeedRecalc();
  acc.messages().Information(
      fmt::format("All SELECTED data has now been copied from\nyear {} to {}.\n\n"
                  "Now please Log off, select year {} and Recalculate\nto update and verify all transferred data.",
                  years.year, years.next, years.next));
  return report;
}

}  // namespace qv::tools
