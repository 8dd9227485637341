// The browse window's page-specific actions: the favourites page, "=",
// "Voucher", "A&udit", "Month's balances" and the voucher editor's round
// trip from the transactions page.
#include <utility>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/app/shell.h"
#include "desktop/browse/browse_window.h"
#include "desktop/ledger/audit_window.h"
#include "desktop/ledger/ledges_window.h"
#include "views/browse_rules.h"
#include "views/favourites.h"
#include "vouchers/voucher_repair.h"

namespace qv::desktop {

using accounting::BrowsePage;

namespace {

VoucherPrintHook& PrintHook() {
  static VoucherPrintHook hook;
  return hook;
}

}  // namespace

VoucherPrintHook SetVoucherPrintHook(VoucherPrintHook hook) { return std::exchange(PrintHook(), std::move(hook)); }

void PrintVoucherHardcopy(Shell& shell, QWidget* parent, int voucher_no) {
  if (PrintHook()) PrintHook()(shell, parent, voucher_no);
}

void TfrmBrowse::BuildPageButtons(QLayout* buttons) {
  auto button = [&](QPushButton*& b, const char* name, const char* caption, void (TfrmBrowse::*slot)()) {
    b = new QPushButton(caption);
    b->setObjectName(name);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, slot);
  };
  button(btnAudit, "btnAudit", "A&udit", &TfrmBrowse::btnAuditClick);
  button(btnPrintVoucher, "btnPrintVoucher", "Voucher", &TfrmBrowse::btnPrintVoucherClick);
  button(btnExRate, "btnExRate", "=", &TfrmBrowse::btnExRateClick);
  btnExRate->setToolTip("The current transaction's exchange rate");
}

void TfrmBrowse::BuildFavouritesPanel(QLayout* layout) {
  fav_panel_ = new QWidget(this);
  fav_panel_->setObjectName("favPanel");
  auto* row = new QHBoxLayout(fav_panel_);
  auto* arrows = new QVBoxLayout;
  btnFavUp = new QPushButton(QString::fromUtf8("\u25B2"));
  btnFavUp->setObjectName("btnFavUp");
  btnFavUp->setToolTip("Move the favourite one place up");
  btnFavDown = new QPushButton(QString::fromUtf8("\u25BC"));
  btnFavDown->setObjectName("btnFavDown");
  btnFavDown->setToolTip("Move the favourite one place down");
  arrows->addWidget(btnFavUp);
  arrows->addWidget(btnFavDown);
  arrows->addStretch();
  row->addLayout(arrows);
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel("Existing voucher texts:"));
  grid_texts_ = new QTableView(fav_panel_);
  grid_texts_->setObjectName("gridTexts");
  grid_texts_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_texts_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_texts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_texts_->horizontalHeader()->setStretchLastSection(true);
  texts->addWidget(grid_texts_);
  btnFavCopy = new QPushButton("Copy Selected to favorites");
  btnFavCopy->setObjectName("btnFavCopy");
  texts->addWidget(btnFavCopy);
  row->addLayout(texts, 1);
  layout->addWidget(fav_panel_);
  fav_panel_->setVisible(false);
  connect(btnFavUp, &QPushButton::clicked, this, &TfrmBrowse::btnFavUpClick);
  connect(btnFavDown, &QPushButton::clicked, this, &TfrmBrowse::btnFavDownClick);
  connect(btnFavCopy, &QPushButton::clicked, this, &TfrmBrowse::btnFavCopyClick);

  auto& texts_table = shell_.acc().table("tblTransTxt");
  texts_model_ = std::make_unique<LazyTableModel>(texts_table, this);
  texts_model_->SetColumns(
      {{"Text", "Text", [](const db::Record& r) { return QString::fromStdString(r.AsString("Text")); }}});
  grid_texts_->setModel(texts_model_.get());
}

void TfrmBrowse::UpdatePageButtons(bool empty) {
  const bool transactions = page_ == BrowsePage::kTransactions;
  btnPrintVoucher->setVisible(transactions);
  const bool can_print = static_cast<bool>(PrintHook());
  btnPrintVoucher->setEnabled(transactions && can_print && !empty);
  btnPrintVoucher->setToolTip("Print the current voucher");
  btnExRate->setEnabled(transactions && !empty);
  btnLedges->setEnabled(accounting::IsLedgerPage(page_) && !empty);
  btnBudget->setVisible(page_ == BrowsePage::kAccounts && !empty && !CurrentTable().AsBool("Balance"));
  lblBudgetTotal->setVisible(page_ == BrowsePage::kBudget);
  const bool favourites = page_ == BrowsePage::kFavTexts;
  btnFavUp->setEnabled(favourites && permissions_.may_edit);
  btnFavDown->setEnabled(favourites && permissions_.may_edit);
  btnFavCopy->setEnabled(favourites && permissions_.may_add);
}

void TfrmBrowse::MoveFavourite(bool up) {
  RecomputeButtons();
  if (!(up ? btnFavUp : btnFavDown)->isEnabled()) return;
  auto moved = accounting::MoveFavourite(shell_.acc(), up);
  if (!moved) shell_.messages().Warning(moved.error());
  ApplySort();
}

void TfrmBrowse::btnFavUpClick() { MoveFavourite(true); }
void TfrmBrowse::btnFavDownClick() { MoveFavourite(false); }

void TfrmBrowse::btnFavCopyClick() {
  RecomputeButtons();
  if (!btnFavCopy->isEnabled()) return;
  const QModelIndex chosen = grid_texts_->currentIndex();
  const db::Record* text = chosen.isValid() ? texts_model_->RecordAt(chosen.row()) : nullptr;
  auto copied = accounting::CopyToFavourites(shell_.acc(), text ? text->AsString("Text") : std::string());
  if (!copied) {
    shell_.messages().Warning(copied.error());
    return;
  }
  ApplySort();
}

void TfrmBrowse::btnExRateClick() {
  auto& trans = shell_.acc().table("tblTrans");
  if (page_ != BrowsePage::kTransactions || !trans.active() || trans.IsEmpty()) return;
  shell_.messages().Information(accounting::ExchangeRateText(shell_.acc(), trans.record()));
}

void TfrmBrowse::btnPrintVoucherClick() {
  auto& trans = shell_.acc().table("tblTrans");
  if (!PrintHook() || page_ != BrowsePage::kTransactions || !trans.active() || trans.IsEmpty()) return;
  PrintVoucherHardcopy(shell_, this, static_cast<int>(trans.AsInt("VoucherNo")));
}

void TfrmBrowse::btnAuditClick() {
  if (page_ != BrowsePage::kTransactions) return;
  audit_ = ToggleAuditWindow(shell_, this, Audit(), true);
}

void TfrmBrowse::btnLedgesClick() {
  if (!accounting::IsLedgerPage(page_) || CurrentTable().IsEmpty()) return;
  ShowMonthlyBalances(shell_, this, accounting::BrowseComponent(page_));
}

void TfrmBrowse::btnBudgetClick() {
  if (page_ != BrowsePage::kAccounts || CurrentTable().IsEmpty() || CurrentTable().AsBool("Balance")) return;
  const BrowseAction* reveal = FindBrowseAction(kRevealBudgetAction);
  if (!reveal) {
    shell_.messages().Information("This function is not available yet.");
    return;
  }
  (*reveal)(shell_, this, page_);
}

TfrmAudit* TfrmBrowse::Audit() const { return static_cast<TfrmAudit*>(audit_.data()); }

void TfrmBrowse::CloseAudit() {
  CloseAuditWindow(Audit());
  audit_ = nullptr;
}

void TfrmBrowse::FollowAudit() {
  if (page_ == BrowsePage::kTransactions) AuditFollow(Audit());
}

bool TfrmBrowse::EditTransactions(const BrowseEditor& editor, accounting::TableMode mode, bool& written) {
  auto& acc = shell_.acc();
  auto& trans = acc.table("tblTrans");
  auto& vouchers = acc.table("tblVoucher");
  if (mode != accounting::TableMode::tmInsert) {
    auto repaired = vouchers::RepairMissingVoucher(acc, trans.record());
    if (!repaired) {
      shell_.messages().Error(repaired.error());
      return false;
    }
    if (*repaired) {
      shell_.messages().Information(vouchers::kVoucherRefreshedText);
      return false;
    }
  }
  const std::string trans_index = trans.index_name();
  const std::string voucher_index = vouchers.index_name();
  std::optional<db::Bookmark> mark;
  if (!trans.IsEmpty()) mark = trans.GetBookmark();
  // The editor may reorder and move both tables; the list comes back as it was.
  auto restore = [&] {
    if (vouchers.active()) vouchers.SetIndex(voucher_index);
    if (!trans.active()) return;
    // A switch of index first, so the remembered order is read afresh.
    trans.SetIndex("idxDate_VNo");
    trans.SetIndex(trans_index);
    if (mode == accounting::TableMode::tmInsert) {
      trans.Last();
    } else if (mark && trans.BookmarkValid(*mark)) {
      trans.GotoBookmark(*mark);
    }
  };
  if (vouchers.active()) vouchers.SetIndex("idxNo");
  try {
    written = editor(shell_, this, mode);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return true;
}

}  // namespace qv::desktop
