/*
 * Lists the cost distribution items of `tblCostM` and opens the cost sharing editor on one of
 * them, both for the selection window and for any other list that calls the two free functions.
 * FillCostItems rebuilds a list from the table in number order, and EditCostItem finds the item
 * before the editor opens on it. The window's double click chains the two, so the list is read
 * again with the edited item kept current.
 */
#include "desktop/setup/select_cost_sharing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "desktop/costsharing/cost_sharing_editor.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {

void FillCostItems(QListWidget* list, accounting::Accounting& acc, std::int64_t select_no) {
  list->clear();
  auto& items = acc.table("tblCostM");
  items.SetIndex("idxNo");
  // Refreshed before reading, so items stored by the editor since the last fill are listed.
  items.Refresh();
  for (items.First(); !items.Eof(); items.Next()) {
    const std::int64_t no = items.AsInt("No");
    auto* item = new QListWidgetItem(QString("%1  %2").arg(no).arg(Q(items.AsString("Name"))), list);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(no));
    if (no == select_no) list->setCurrentItem(item);
  }
  // When `select_no` is not listed (the default -1 never is), the first row becomes current so
  // there is something to edit; an empty table leaves no current item.
  if (!list->currentItem() && list->count() > 0) list->setCurrentRow(0);
}

bool EditCostItem(accounting::Accounting& acc, Messages& messages, QWidget* parent, std::int64_t no) {
  auto& items = acc.table("tblCostM");
  items.SetIndex("idxNo");
  // An item number no longer in the table returns false without opening the editor; negative
  // numbers skip the lookup and open it for inserting.
  if (no >= 0 && !items.FindKey({no})) return false;
  return OpenCostSharingEditor(acc, messages, parent,
                               no >= 0 ? accounting::TableMode::tmEdit : accounting::TableMode::tmInsert);
}

TfrmSelectCostSharing::TfrmSelectCostSharing(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent), acc_(acc), messages_(messages) {
  setObjectName("frmSelectCostSharing");
  setWindowTitle("Select Cost Sharing Item");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  lst_items_ = new QListWidget(this);
  lst_items_->setObjectName("lstItems");
  lst_items_->setToolTip("Doubleclick to selct item");
  auto* hint = new QLabel("Doubleclick to selct item", this);
  auto* close = NamedButton(this, "btnClose", "&Close");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(lst_items_, &QListWidget::itemDoubleClicked, this, &TfrmSelectCostSharing::lstItemsDblClick);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(lst_items_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  RememberGeometry(this, "SelectCostSharing", QSize(360, 320));
  // Filled with no selection, so the first item starts current.
  FillCostItems(lst_items_, acc_);
}

void TfrmSelectCostSharing::lstItemsDblClick() {
  auto* item = lst_items_->currentItem();
  if (!item) return;
  const std::int64_t no = item->data(Qt::UserRole).toLongLong();
  EditCostItem(acc_, messages_, this, no);
  // The list is read again whatever the editor returned, and passing `no` keeps the edited item
  // selected even if its name changed.
  FillCostItems(lst_items_, acc_, no);
}

}  // namespace qv::desktop
