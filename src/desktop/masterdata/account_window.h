#pragma once
// The account window (`TfrmEditAccount`, "Edit account record") over the
// headless account editor. The browse window positions tblAccount and passes
// the mode to Start.
#include <string>

#include "desktop/masterdata/register_edit_window.h"
#include "masterdata/account_editor.h"

class QCheckBox;

namespace qv::desktop {

class TfrmEditAccount : public RegisterEditWindow<masterdata::AccountEditor, masterdata::AccountForm> {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditAccount(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);
  ~TfrmEditAccount() override;

 protected:
  void ShowRecord() override;
  bool ReadRecord(bool quiet) override;
  QWidget* ControlOf(const std::string& field) const override;

 private:
  void ChooseGroup(int index);
  void ChooseExportGroup(int index);

  std::string shown_balance_;
  QLineEdit* number_;
  QLabel* number_hint_;
  QComboBox* corporate_;
  QPushButton* copy_name_;
  QComboBox* group_;
  QLabel* account_type_;
  QLineEdit* open_balance_;
  QLabel* accumulated_;
  QComboBox* export_group_;
  QLineEdit* export_code_;
  QCheckBox* investment_;
  QLabel* trans_count_;
  QLabel* bud_count_;
};

}  // namespace qv::desktop
