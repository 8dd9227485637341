/*
 * Holds the browse window's page-specific buttons and the process-wide voucher print hook. The
 * constructor connects eight buttons to their handlers and binds a lazy model of tblTransTxt to
 * the favourites text list. TfrmBrowse calls PageShown on each page switch, UpdateButtons from
 * RecomputeButtons, and FollowAudit whenever the current row moves. Each handler re-checks the
 * page, the current record or the button's enabled state before acting, since things may have
 * changed after the buttons were last set. SetVoucherPrintHook, PrintVoucherHardcopy and the
 * "Voucher" button logic all share the one hook slot.
 */
#include "desktop/browse/browse_page_actions.h"

#include <utility>

#include <QPushButton>
#include <QTableView>

#include "desktop/app/shell.h"
#include "desktop/browse/browse_form.h"
#include "desktop/browse/browse_window.h"
#include "desktop/ledger/audit_window.h"
#include "desktop/ledger/ledges_window.h"
#include "views/browse_rules.h"
#include "views/favourites.h"
#include "vouchers/browse_cursors.h"
#include "vouchers/voucher_repair.h"

namespace qv::desktop {

using accounting::BrowsePage;

namespace {

// A function-local static, so the slot exists on first use whatever the order of static
// initialisation; it stays empty until SetVoucherPrintHook stores a function.
VoucherPrintHook& PrintHook() {
  static VoucherPrintHook hook;
  return hook;
}

}  // namespace

// Returns the hook it replaced so the caller can put it back later. Storing an empty function
// turns printing off, and the next UpdateButtons then disables "Voucher".
VoucherPrintHook SetVoucherPrintHook(VoucherPrintHook hook) { return std::exchange(PrintHook(), std::move(hook)); }

void PrintVoucherHardcopy(Shell& shell, QWidget* parent, int voucher_no) {
  if (PrintHook()) PrintHook()(shell, parent, voucher_no);
}

BrowsePageActions::BrowsePageActions(Shell& shell, TfrmBrowse& window, BrowseForm& form)
    : shell_(shell), window_(window), form_(form) {
  // Connects a button to a member handler. The window is the connection's context, so the
  // connection goes away with the window.
  auto on = [this](QPushButton* button, void (BrowsePageActions::*slot)()) {
    QObject::connect(button, &QPushButton::clicked, &window_, [this, slot] { (this->*slot)(); });
  };
  on(form_.btnAudit, &BrowsePageActions::btnAuditClick);
  on(form_.btnPrintVoucher, &BrowsePageActions::btnPrintVoucherClick);
  on(form_.btnExRate, &BrowsePageActions::btnExRateClick);
  on(form_.btnLedges, &BrowsePageActions::btnLedgesClick);
  on(form_.btnBudget, &BrowsePageActions::btnBudgetClick);
  on(form_.btnFavUp, &BrowsePageActions::btnFavUpClick);
  on(form_.btnFavDown, &BrowsePageActions::btnFavDownClick);
  on(form_.btnFavCopy, &BrowsePageActions::btnFavCopyClick);

  // The model is parented to the window and reads tblTransTxt, showing its single "Text" column.
  texts_model_ = std::make_unique<LazyTableModel>(shell_.acc().table("tblTransTxt"), &window);
  texts_model_->SetColumns(
      {{"Text", "Text", [](const db::Record& r) { return QString::fromStdString(r.AsString("Text")); }}});
  form_.grid_texts->setModel(texts_model_.get());
}

BrowsePageActions::~BrowsePageActions() = default;

// Switching off the transactions page closes the audit window. The favourites text list is
// reloaded each time its page appears, so texts added meanwhile are listed.
void BrowsePageActions::PageShown() {
  const BrowsePage page = window_.page();
  if (page != BrowsePage::kTransactions) CloseAudit();
  form_.btnExRate->setVisible(page == BrowsePage::kTransactions);
  form_.btnAudit->setEnabled(page == BrowsePage::kTransactions);
  form_.fav_panel->setVisible(page == BrowsePage::kFavTexts);
  if (page == BrowsePage::kFavTexts) texts_model_->Reload();
}

void BrowsePageActions::UpdateButtons(bool empty) {
  const BrowsePage page = window_.page();
  const auto& permissions = window_.permissions();
  const bool transactions = page == BrowsePage::kTransactions;
  form_.btnPrintVoucher->setVisible(transactions);
  // "Voucher" is enabled only when a hook is set, the page is transactions and there is a current
  // record.
  const bool can_print = static_cast<bool>(PrintHook());
  form_.btnPrintVoucher->setEnabled(transactions && can_print && !empty);
  form_.btnPrintVoucher->setToolTip("Print the current voucher");
  form_.btnExRate->setEnabled(transactions && !empty);
  form_.btnLedges->setEnabled(accounting::IsLedgerPage(page) && !empty);
  form_.btnBudget->setVisible(page == BrowsePage::kAccounts && !empty &&
                              vouchers::CurrentIsResultAccount(shell_.acc()));
  form_.lblBudgetTotal->setVisible(page == BrowsePage::kBudget);
  const bool favourites = page == BrowsePage::kFavTexts;
  form_.btnFavUp->setEnabled(favourites && permissions.may_edit);
  form_.btnFavDown->setEnabled(favourites && permissions.may_edit);
  form_.btnFavCopy->setEnabled(favourites && permissions.may_add);
}

// The buttons are refreshed first so the click is judged on the current page and rights; a
// disabled button means the click is ignored. The sort is reapplied even after a failed move.
void BrowsePageActions::MoveFavourite(bool up) {
  window_.RecomputeButtons();
  if (!(up ? form_.btnFavUp : form_.btnFavDown)->isEnabled()) return;
  auto moved = accounting::MoveFavourite(shell_.acc(), up);
  if (!moved) shell_.messages().Warning(moved.error());
  window_.ApplySort();
}

void BrowsePageActions::btnFavUpClick() { MoveFavourite(true); }
void BrowsePageActions::btnFavDownClick() { MoveFavourite(false); }

void BrowsePageActions::btnFavCopyClick() {
  window_.RecomputeButtons();
  if (!form_.btnFavCopy->isEnabled()) return;
  const QModelIndex chosen = form_.grid_texts->currentIndex();
  // Without a valid selection, an empty string goes to CopyToFavourites, and its result decides
  // what happens.
  const db::Record* text = chosen.isValid() ? texts_model_->RecordAt(chosen.row()) : nullptr;
  auto copied = accounting::CopyToFavourites(shell_.acc(), text ? text->AsString("Text") : std::string());
  if (!copied) {
    shell_.messages().Warning(copied.error());
    return;
  }
  window_.ApplySort();
}

void BrowsePageActions::btnExRateClick() {
  const auto line = vouchers::CurrentLine(shell_.acc());
  if (window_.page() != BrowsePage::kTransactions || !line) return;
  shell_.messages().Information(accounting::ExchangeRateText(shell_.acc(), *line));
}

void BrowsePageActions::btnPrintVoucherClick() {
  const auto line = vouchers::CurrentLine(shell_.acc());
  // These checks repeat the enabled state from UpdateButtons, since the current line can be gone
  // by the time of the click.
  if (!PrintHook() || window_.page() != BrowsePage::kTransactions || !line) return;
  PrintVoucherHardcopy(shell_, &window_, static_cast<int>(line->AsInt("VoucherNo")));
}

void BrowsePageActions::btnAuditClick() {
  if (window_.page() != BrowsePage::kTransactions) return;
  // The toggle gets the open audit window, or null, and returns the window now open. The QPointer
  // clears itself when that window deletes itself on close.
  audit_ = ToggleAuditWindow(shell_, &window_, Audit(), true);
}

void BrowsePageActions::btnLedgesClick() {
  if (!accounting::IsLedgerPage(window_.page()) || window_.CurrentTable().IsEmpty()) return;
  ShowMonthlyBalances(shell_, &window_, accounting::BrowseComponent(window_.page()));
}

void BrowsePageActions::btnBudgetClick() {
  if (window_.page() != BrowsePage::kAccounts || !vouchers::CurrentIsResultAccount(shell_.acc())) return;
  const BrowseAction* reveal = FindBrowseAction(kRevealBudgetAction);
  if (!reveal) {
    shell_.messages().Information("This function is not available yet.");
    return;
  }
  (*reveal)(shell_, &window_, window_.page());
}

TfrmAudit* BrowsePageActions::Audit() const { return static_cast<TfrmAudit*>(audit_.data()); }

void BrowsePageActions::CloseAudit() {
  CloseAuditWindow(Audit());
  audit_ = nullptr;
}

void BrowsePageActions::FollowAudit() {
  if (window_.page() == BrowsePage::kTransactions) AuditFollow(Audit());
}

// For edit or view, a missing voucher header of the current line may be repaired first. If it was,
// the user is told and the editor is not opened (false), so the list can be refreshed. A repair
// error also returns false. Insert mode and an absent line skip this check.
bool BrowsePageActions::EditTransactions(const BrowseEditor& editor, accounting::TableMode mode, bool& written) {
  auto& acc = shell_.acc();
  if (mode != accounting::TableMode::tmInsert) {
    const auto line = vouchers::CurrentLine(acc);
    auto repaired = line ? vouchers::RepairMissingVoucher(acc, *line) : Result<bool>(false);
    if (!repaired) {
      shell_.messages().Error(repaired.error());
      return false;
    }
    if (*repaired) {
      shell_.messages().Information(vouchers::kVoucherRefreshedText);
      return false;
    }
  }
  // The editor may reorder and move both tables; the list comes back as it was.
  vouchers::TransactionsPlace place(acc);
  const bool inserted = mode == accounting::TableMode::tmInsert;
  // The place is restored on both the normal and the exception path, and the exception is
  // rethrown. Either way the list is never left in the editor's order.
  try {
    written = editor(shell_, &window_, mode);
  } catch (...) {
    place.Restore(inserted);
    throw;
  }
  place.Restore(inserted);
  return true;
}

}  // namespace qv::desktop
