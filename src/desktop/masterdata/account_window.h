#pragma once
// The account window (`TfrmEditAccount`, "Edit account record") over the
// headless account editor. The browse window positions tblAccount and passes
// the mode to Start.
#include <string>

#include "desktop/masterdata/master_edit_window.h"
#include "desktop/masterdata/text_bindings.h"
#include "masterdata/account_editor.h"

class QCheckBox;

namespace qv::desktop {

class TfrmEditAccount : public MasterEditWindow {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditAccount(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);
  ~TfrmEditAccount() override;

  masterdata::AccountEditor& editor() { return editor_; }

 protected:
  void ShowRecord() override;
  bool ReadRecord(bool quiet) override;
  QWidget* ControlOf(const std::string& field) const override;
  std::string FocusField() const override { return editor_.state().focus; }
  std::string AddedText() const override { return editor_.state().added_text; }
  std::string ModifiedText() const override { return editor_.state().modified_text; }

 private:
  void ChooseGroup(int index);
  void ChooseExportGroup(int index);

  masterdata::AccountEditor editor_;
  TextBindings<masterdata::AccountForm> texts_;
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
