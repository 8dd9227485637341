#pragma once
// The browse window's page-specific actions: the favourites page (moving a
// favourite, copying an existing voucher text in), the transactions page's
// "=", "Voucher" and "A&udit" with the audit window following the current
// line, "Month's balances" on the ledger pages, "Bud" on a result account,
// and the voucher editor's round trip from the transactions page.
#include <memory>

#include <QPointer>

#include "users/table_mode.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/models/lazy_table_model.h"

class QWidget;

namespace qv::desktop {

class Shell;
class TfrmAudit;
class TfrmBrowse;
struct BrowseForm;

class BrowsePageActions {
 public:
  // `window` (with its `form`) and `shell` are not owned and outlive the
  // actions. Connects the page buttons and fills the favourites panel's list.
  BrowsePageActions(Shell& shell, TfrmBrowse& window, BrowseForm& form);
  ~BrowsePageActions();

  // The page buttons shown and enabled for the page, its rights and its
  // current record (none when `empty`).
  void UpdateButtons(bool empty);
  // The page changed: the favourites panel shows on its page, the audit
  // window closes off the transactions page.
  void PageShown();

  void btnFavUpClick();
  void btnFavDownClick();
  void btnFavCopyClick();
  void btnExRateClick();
  void btnPrintVoucherClick();
  void btnAuditClick();
  void btnLedgesClick();
  void btnBudgetClick();

  // The audit window "A&udit" opened, null when none is open.
  QWidget* audit_window() const { return audit_.data(); }
  void CloseAudit();
  // The current line moved: the audit window shows its voucher.
  void FollowAudit();
  LazyTableModel* texts_model() const { return texts_model_.get(); }

  // The voucher editor with the transactions' order and place kept; false
  // when the editor was not opened (a restored voucher header).
  bool EditTransactions(const BrowseEditor& editor, accounting::TableMode mode, bool& written);

 private:
  void MoveFavourite(bool up);
  TfrmAudit* Audit() const;

  Shell& shell_;
  TfrmBrowse& window_;
  BrowseForm& form_;
  std::unique_ptr<LazyTableModel> texts_model_;
  // The audit window deletes itself on close; the guard notices.
  QPointer<QWidget> audit_;
};

}  // namespace qv::desktop
