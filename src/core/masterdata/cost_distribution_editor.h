#pragma once
// The cost distribution item behind `TfrmEditCostSharing`, without any
// window: one tblCostM record through the record edit cycle (record name
// "Cost sharing") with its grid rows, which are stored as the item's tblCostD
// lines (Percentage = hundredths / 100) replacing the old ones as a whole,
// and read back when the item opens.
//
// "&Save" and "Save+&Close" without a name do nothing and say nothing. A
// new item gets No := the highest No of tblCostM + 1 (1 for an empty table)
// when it is first saved; an edited item keeps its No, so it stays on the
// same share button. Either way inside the store's lock and transaction
// together with its lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "masterdata/master_editor.h"
#include "vouchers/cost_sharing.h"

namespace qv::masterdata {

class CostDistributionEditor : public MasterEditor {
 public:
  // `acc` and `messages` are not owned and outlive the editor; `separator`
  // is the decimal separator of the percentage cells.
  CostDistributionEditor(accounting::Accounting& acc, Messages& messages, char separator);

  // The form: "Distribution name / description:" and the grid's line rows.
  std::string name;
  std::vector<vouchers::CostGridRow> rows;

  // The toolbar: " &Cancel" runs this editor's close check, which also sees
  // changed rows; a save without a name is refused silently.
  ActionOutcome Press(EditAction action);
  // Outside view mode, a changed name or grid asks "Cost sharing data has
  // been modified\ndo you really want to cancel the changes??"; No keeps the
  // window open (false). Otherwise the mode returns to tmBrowse.
  bool CloseQuery();
  bool HasChanges();

  // The grid cell a refused row names: row index and column (1 account,
  // 2..5 department..Dim3).
  std::optional<std::pair<int, int>> bad_cell() const { return bad_cell_; }
  char separator() const { return separator_; }

 protected:
  void Reinit() override;
  void FormToMemory() override;
  std::vector<Problem> Validate() override;
  void BeforeStore(EditAction action) override;
  std::optional<std::string> KeyTakenMessage() override;

 private:
  char separator_;
  std::string name_at_open_;
  std::vector<vouchers::CostGridRow> rows_at_open_;
  std::vector<vouchers::CostLine> lines_to_store_;
  std::optional<std::pair<int, int>> bad_cell_;
};

}  // namespace qv::masterdata
