/*
 * Brings a stored table up to its catalogue definition, with reasons given as upgrade_reason bits.
 * UpgradeTable shows the reasons and closes the table. It then either drops and recreates
 * tblQuickD or restructures the table with a block size fitted to the new record length.
 * SourceFields tells the restructure which stored field each defined field takes its data from.
 * Resized period arrays and bytes fields of another size get no data, and the tblOption fields
 * stored under older names keep their data. A resized tblAccount sets recalc_needed_after_open.
 */
#include "accounting/upgrade.h"

#include <map>
#include <set>

#include "base/text.h"
#include "catalogue/catalogue.h"
#include "fmt/format.h"

namespace qv::accounting {
namespace {

// Period arrays replaced by empty ones when the stored size differs (reason 2).
const std::map<std::string, std::vector<std::string>>& ResizedArrays() {
  // Keys are catalogue component names. A listed array is emptied only under reason kFieldSize,
  // and only when both definitions hold it with different sizes.
  static const std::map<std::string, std::vector<std::string>> arrays{
      {"tblAccount", {"baMnthLedge", "baForeignLedge", "baCalcedBudget", "baCalcedForBudget"}},
      {"tblDebCrd", {"baMnthLedge", "baForeignLedge", "baLedgBudget"}},
      {"tblDept", {"baMnthLedge", "baForeignLedge", "baCalcedBudget", "baCalcedForBudget"}},
      {"tblDim1", {"baMnthLedge", "baForeignLedge", "baCalcedBudget", "baCalcedForBudget"}},
      {"tblDim2", {"baMnthLedge", "baForeignLedge", "baCalcedBudget", "baCalcedForBudget"}},
      {"tblDim3", {"baMnthLedge", "baForeignLedge", "baCalcedBudget", "baCalcedForBudget"}},
      {"tblBudgetD", {"baMnthSum"}},
      {"tblSave", {"CheckSums"}},
  };
  return arrays;
}

// Fields that older versions stored under another name.
const std::map<std::string, std::map<std::string, std::string>>& RenamedFields() {
  static const std::map<std::string, std::map<std::string, std::string>> renamed{
      {"tblOption", {{"DefDept", "DefDim0"}, {"ReqDept", "ReqDim0"}}},
  };
  return renamed;
}

// kIndexes adds no line, so an index-only upgrade shows just the heading.
std::string ReasonLines(int reasons) {
  std::string lines;
  if (reasons & upgrade_reason::kFieldSize) lines += "Field(s) will be resized.\n";
  if (reasons & upgrade_reason::kFieldMissing) lines += "Some field(s) will be added.\n";
  if (reasons & upgrade_reason::kFieldExtra) lines += "Some field(s) will be deleted.\n";
  return lines;
}

// Maps every field of the catalogue definition to the stored field it takes its data from.
std::map<std::string, std::string> SourceFields(const std::string& component, const db::TableDef& stored,
                                                const db::TableDef& target, int reasons) {
  std::set<std::string> emptied;
  if (reasons & upgrade_reason::kFieldSize) {
    if (auto it = ResizedArrays().find(component); it != ResizedArrays().end())
      for (const auto& f : it->second) {
        const auto* old_field = stored.Field(f);
        const auto* new_field = target.Field(f);
        if (old_field && new_field && old_field->size != new_field->size) emptied.insert(f);
      }
  }
  std::map<std::string, std::string> source_of;
  const auto renamed = RenamedFields().find(component);
  for (const auto& field : target.fields) {
    if (emptied.count(field.name)) {
      // Source "" leaves the array without old data.
      source_of[field.name] = "";
      continue;
    }
    if (const auto* old_field = stored.Field(field.name)) {
      // A bytes field of another size cannot carry its data over unchanged.
      const bool resized = field.type == db::FieldType::Bytes && old_field->size != field.size;
      source_of[field.name] = resized ? "" : old_field->name;
    } else if (renamed != RenamedFields().end()) {
      auto r = renamed->second.find(field.name);
      if (r != renamed->second.end() && stored.Field(r->second)) source_of[field.name] = stored.Field(r->second)->name;
    }
  }
  return source_of;
}

}  // namespace

// Worked values: 3000 and 4000 give 4096, 5000 gives 8192, 10000 gives 16384, 20000 gives 32768,
// and 33000 gives 0, which the caller treats as too large.
int BlockSizeFor(int record_length) {
  if (record_length > 32712) return 0;
  if (record_length > 16300) return 32768;
  if (record_length > 8100) return 16384;
  if (record_length < 4001) return 4096;
  return 8192;
}

void UpgradeTable(Accounting& acc, db::Table& table, int reasons) {
  // The catalogue entry is chosen by the last letter of the stored table name. Without a match,
  // nothing is shown and the table stays as it is.
  const auto* entry = catalogue::ByLetter(table.name().back());
  if (!entry) return;
  auto& messages = acc.messages();
  auto& db = acc.database();
  messages.Information("There are minor changes in the data structures in this new version.\n\nThe " +
                       entry->display_name + " table will now be updated:\n\n" + ReasonLines(reasons));
  // The table is closed before it is dropped or restructured.
  table.Close();

  // tblQuickD is not restructured: its records are dropped. A failed drop is ignored, so a table
  // that is already gone is still created.
  if (entry->component == "tblQuickD") {
    try {
      db.DropTable(table.name());
    } catch (const EngineError&) {
    }
    messages.Warning("The " + entry->display_name + " table will be recreated.");
    db.CreateTable(table.name(), entry->def);
    table.SetDef(entry->def);
    return;
  }

  const db::TableDef stored = db.ReadStructure(table.name());
  db::TableDef target = entry->def;
  const int block_size = BlockSizeFor(target.RecordLength());
  // No block size fits, so the program ends after both messages.
  if (block_size == 0) {
    messages.Error("This exceeds the permitted block size. HELP!");
    messages.Error("Record size beyond FF maximum block size....");
    throw ProgramEnd("Record size beyond FF maximum block size....");
  }
  if (block_size != stored.block_size)
    messages.Information(fmt::format("Table {} block size will be changed\nfrom {} to {},\nto fit the new record size.",
                                     entry->display_name, stored.block_size, block_size));
  target.block_size = block_size;

  auto& progress = acc.progress();
  // The total is 0 here because the restructure callback reports the real count.
  progress.Start("Restructuring table: " + entry->display_name, 0);
  db.Restructure(table.name(), target, SourceFields(entry->component, stored, target, reasons),
                 [&progress](long long done, long long total) {
                   progress.Step(done, fmt::format("Processing record {} of {}", done, total));
                 });
  progress.Finish();
  table.SetDef(entry->def);
  // Only resized fields of tblAccount ask for a recalculation after opening.
  if (entry->component == "tblAccount" && (reasons & upgrade_reason::kFieldSize)) acc.recalc_needed_after_open = true;
}

}  // namespace qv::accounting
