#pragma once
// The auditor's check (`TfrmAudit`, "Auditor's check...."): a small window on
// top of the others, at the top right of the screen, that spells out the
// current transaction line of the data module's `tblTrans` cursor: voucher,
// amount, debit or credit, the account and the dimensions with their names,
// and the display currency's rate on the line's date. The browse window's
// "A&udit" shows and hides it and tells it when its cursor moved. The window
// deletes itself when closed; holders keep it in a QPointer.
#include <QWidget>

class QLabel;
class QPushButton;

namespace qv::desktop {

class Shell;

class TfrmAudit : public QWidget {
  Q_OBJECT

 public:
  // `shell` outlives the window. The lines follow the cursor only when the
  // window was opened from the Transactions page; otherwise they keep their
  // initial texts.
  TfrmAudit(Shell& shell, bool from_transactions_page, QWidget* parent = nullptr);

  bool from_transactions_page() const { return from_transactions_page_; }
  // Refreshes every line from the current record of `tblTrans`; a closed or
  // empty table gives the initial texts.
  void Follow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* AddLine(const char* name, const QString& initial);
  void ShowInitialTexts();
  void PlaceAtTopRight();

  Shell& shell_;
  bool from_transactions_page_;

  QLabel* lblVoucher = nullptr;
  QLabel* lblSum = nullptr;
  QLabel* lbldirection = nullptr;
  QLabel* lblAccData = nullptr;
  QLabel* lblDeptData = nullptr;
  QLabel* lblDim1Data = nullptr;
  QLabel* lblDim2Data = nullptr;
  QLabel* lblDim3Data = nullptr;
  QLabel* lblCurrency = nullptr;
  QPushButton* btnClose = nullptr;
};

// "A&udit": closes `current` when it is visible and returns nullptr;
// otherwise shows a new window (closing a hidden `current`) beside `browse`
// (may be null; it owns the window), brings `browse` back to the front with
// its grid focused, and returns the new window.
TfrmAudit* ToggleAuditWindow(Shell& shell, QWidget* browse, TfrmAudit* current, bool from_transactions_page);
// The browse window calls this after every move of the transactions cursor; null is fine.
void AuditFollow(TfrmAudit* window);
// Closes (and so frees) the window; null is fine.
void CloseAuditWindow(TfrmAudit* window);

}  // namespace qv::desktop
