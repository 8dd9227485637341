#pragma once
// The dimension window (`TfrmEditDim`) over the headless dimension editor:
// one class for the department (level 2) and the free dimensions (levels
// 3..5), numeric or code levels. The browse window positions the level's
// table and passes the mode to Start.
#include <string>

#include "desktop/masterdata/master_edit_window.h"
#include "desktop/masterdata/text_bindings.h"
#include "masterdata/dim_editor.h"

namespace qv::desktop {

class TfrmEditDim : public MasterEditWindow {
  Q_OBJECT

 public:
  // `level` 2..5 and in use (masterdata::DimLevelInUse); throws
  // std::invalid_argument otherwise. `acc` and `messages` are not owned and
  // outlive the window.
  TfrmEditDim(accounting::Accounting& acc, Messages& messages, int level, QWidget* parent = nullptr);
  ~TfrmEditDim() override;

  masterdata::DimEditor& editor() { return editor_; }

 protected:
  void ShowRecord() override;
  bool ReadRecord(bool quiet) override;
  QWidget* ControlOf(const std::string& field) const override;
  std::string FocusField() const override { return editor_.state().focus; }
  std::string AddedText() const override { return editor_.state().added_text; }
  std::string ModifiedText() const override { return editor_.state().modified_text; }

 private:
  masterdata::DimEditor editor_;
  TextBindings<masterdata::DimForm> texts_;
  QLineEdit* key_;
  QLabel* key_hint_;
  QLabel* original_name_;
};

}  // namespace qv::desktop
