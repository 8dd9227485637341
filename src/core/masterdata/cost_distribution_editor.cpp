/*
 * Edits one cost distribution item as a trimmed name plus grid rows, on top of MasterEditor's
 * record cycle. Reinit loads the name and the item's stored lines into the form and snapshots
 * both. Validate turns each non-empty row into a line in lines_to_store_ and stops at the first
 * row that cannot be converted, recording its cell. KeyTakenMessage numbers the item and replaces
 * its lines with lines_to_store_, so it depends on the Validate that ran before it. Cancel goes
 * through this class's CloseQuery, whose HasChanges also compares rows.
 */
#include "masterdata/cost_distribution_editor.h"

#include <algorithm>

#include "accounting/accounting.h"
#include "base/text.h"

namespace qv::masterdata {

namespace {

// Blank rows carry no line, so adding or removing only blank rows never counts as a change.
std::vector<vouchers::CostGridRow> WithoutEmptyRows(std::vector<vouchers::CostGridRow> rows) {
  std::erase_if(rows, [](const vouchers::CostGridRow& row) { return row.empty(); });
  return rows;
}

}  // namespace

CostDistributionEditor::CostDistributionEditor(accounting::Accounting& acc, Messages& messages, char separator)
    : MasterEditor(acc, messages, acc.table("tblCostM"), "Cost sharing"), separator_(separator) {}

void CostDistributionEditor::Reinit() {
  const auto& memory = cycle_.memory();
  name = text::Trim(memory.AsString("Name"));
  rows.clear();
  if (mode() != accounting::TableMode::tmInsert && !memory.IsNull("No")) {
    for (const auto& line : vouchers::ReadCostLines(acc_, memory.AsInt("No")))
      rows.push_back(vouchers::GridRowOf(acc_, line, separator_));
  }
  // A new item, or one without lines, still shows one blank row to type into; HasChanges drops
  // that row again.
  if (rows.empty()) rows.emplace_back();
  // The snapshots are taken after the blank row is added, so a form that is opened and left alone
  // compares equal.
  name_at_open_ = name;
  rows_at_open_ = rows;
  bad_cell_.reset();
}

void CostDistributionEditor::FormToMemory() { SetField(cycle_.memory(), "Name", db::Value{name}); }

std::vector<Problem> CostDistributionEditor::Validate() {
  // A code that names no number would be lost on storing; the row is refused instead.
  lines_to_store_.clear();
  // Each attempt starts afresh: lines and the bad cell from an earlier attempt are dropped, so a
  // corrected grid no longer points at the old cell.
  bad_cell_.reset();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Blank rows are neither stored nor refused.
    if (rows[i].empty()) continue;
    vouchers::CostRowProblem problem;
    auto line = vouchers::CostLineOf(acc_, rows[i], &problem);
    if (!line) {
      // `i` counts the skipped blank rows as well, so it matches the row's position in the grid.
      bad_cell_ = std::make_pair(static_cast<int>(i), problem.bad_column);
      return {{problem.message, "Grid"}};
    }
    lines_to_store_.push_back(*line);
  }
  return {};
}

void CostDistributionEditor::BeforeStore(EditAction) {}

std::optional<std::string> CostDistributionEditor::KeyTakenMessage() {
  if (!Editing()) return std::nullopt;
  auto& memory = cycle_.memory();
  // Insert mode, or a null No in the original record, means the item has no old number.
  const std::optional<std::int64_t> old_no = mode() == accounting::TableMode::tmInsert || cycle_.original().IsNull("No")
                                                 ? std::nullopt
                                                 : std::optional<std::int64_t>(cycle_.original().AsInt("No"));
  // An edited item keeps its number, and with it its place among the share
  // buttons' presets; only a new item is numbered.
  const std::int64_t new_no = old_no ? *old_no : vouchers::NextCostItemNo(acc_);
  memory.Set("No", db::Value{new_no});
  // Called with the old number and the new one, which are equal for an edited item; this method
  // never refuses the key.
  vouchers::ReplaceCostLines(acc_, old_no, new_no, lines_to_store_);
  return std::nullopt;
}

bool CostDistributionEditor::HasChanges() {
  if (!Editing()) return false;
  // The name is compared trimmed, so blanks typed around it are not a change.
  return MasterEditor::HasChanges() || text::Trim(name) != name_at_open_ ||
         WithoutEmptyRows(rows) != WithoutEmptyRows(rows_at_open_);
}

bool CostDistributionEditor::CloseQuery() {
  // Declining the question keeps the window open and leaves the mode unchanged.
  if (Editing() && HasChanges() &&
      !messages_.Confirm(cycle_.record_name() + " data has been modified\ndo you really want to cancel the changes??"))
    return false;
  // Reached in view mode, when nothing changed, or after the person confirms.
  cycle_.SetMode(accounting::TableMode::tmBrowse);
  return true;
}

ActionOutcome CostDistributionEditor::Press(EditAction action) {
  // Cancel bypasses MasterEditor::Press so that this class's CloseQuery, which compares the grid
  // rows, decides.
  if (action == EditAction::kCancel) {
    ActionOutcome outcome;
    outcome.close = CloseQuery();
    return outcome;
  }
  const bool saving = action == EditAction::kSave || action == EditAction::kSaveClose;
  // The default outcome is returned without calling the base class, so nothing is stored and no
  // message appears.
  if (saving && Editing() && text::Trim(name).empty()) return {};
  return MasterEditor::Press(action);
}

}  // namespace qv::masterdata
