#pragma once
// The dimension window (`TfrmEditDim`) over the headless dimension editor:
// one class for the department (level 2) and the free dimensions (levels
// 3..5), numeric or code levels. The browse window positions the level's
// table and passes the mode to Start.
#include <string>

#include "desktop/masterdata/register_edit_window.h"
#include "masterdata/dim_editor.h"

namespace qv::desktop {

class TfrmEditDim : public RegisterEditWindow<masterdata::DimEditor, masterdata::DimForm> {
  Q_OBJECT

 public:
  // `level` 2..5 and in use (masterdata::DimLevelInUse); throws
  // std::invalid_argument otherwise. `acc` and `messages` are not owned and
  // outlive the window.
  TfrmEditDim(accounting::Accounting& acc, Messages& messages, int level, QWidget* parent = nullptr);
  ~TfrmEditDim() override;

 protected:
  void ShowRecord() override;
  bool ReadRecord(bool quiet) override;
  QWidget* ControlOf(const std::string& field) const override;

 private:
  QLineEdit* key_;
  QLabel* key_hint_;
  QLabel* original_name_;
};

}  // namespace qv::desktop
