#pragma once
// The cost distribution editor `TfrmEditCostSharing` ("Automatic cost
// distribution entry"): the item's name and a grid of its lines
// ("Percentage", "Accnt. #" and the department and dimension codes of the
// levels in use) over CostDistributionEditor. Selecting a cell recomputes
// the first row's share as 10000 minus the later rows; a later row without
// a digit stops that and takes the focus. Grid keys: Down in the last row
// appends a row, Ctrl+Insert inserts one, Ctrl+Delete removes the current
// one (or empties the only one). Toolbar "&Save" (F2, Ctrl+S), "Save+&Close"
// (Ctrl+Enter), " &Cancel" (Esc); Ctrl+W and the close box run the close check.
#include <memory>

#include <QDialog>

#include "base/messages.h"
#include "masterdata/cost_distribution_editor.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class TfrmEditCostSharing : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditCostSharing(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);
  ~TfrmEditCostSharing() override;

  // Opens the editor on tblCostM's current record in `mode`.
  void Start(accounting::TableMode mode);
  // One toolbar action, as its button and its keys run it.
  void Act(masterdata::EditAction action);
  masterdata::CostDistributionEditor& editor() { return *editor_; }
  bool data_written() const { return editor_->data_written(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowRecord();
  void ReadRecord();
  void SetRowCount(int rows);
  void InsertRow(int at);
  void RemoveRow();
  // The first row's share from the later rows; focuses a row without digits.
  void Recompute();

  accounting::Accounting& acc_;
  std::unique_ptr<masterdata::CostDistributionEditor> editor_;
  QLineEdit* ed_name_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* buttons_[3] = {};
  bool recomputing_ = false;
  bool closing_ = false;
};

// Opens the editor modally on tblCostM's current record in `mode` (the setup
// window's "&Create new cost distribution  item" passes tmInsert, "&Edit this
// cost distribution item" tmEdit). Answers whether anything was stored.
bool OpenCostSharingEditor(accounting::Accounting& acc, Messages& messages, QWidget* parent,
                           accounting::TableMode mode);

}  // namespace qv::desktop
