#pragma once
// The cost distribution items (`tblCostM`) as the setup window lists them:
// the selection window `TfrmSelectCostSharing` ("Select Cost Sharing Item",
// behind the assignments page's "&Edit Cost Sharing...") and the list of the
// "&Cost distribution" page. A double click opens the cost distribution
// editor on the item.
#include <cstdint>

#include <QDialog>

#include "base/messages.h"

class QListWidget;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

// Fills `list` with the items in number order ("No  Name"), each carrying its
// `No` as user data; keeps the item of `select_no` current when it is listed.
void FillCostItems(QListWidget* list, accounting::Accounting& acc, std::int64_t select_no = -1);

// Opens the cost distribution editor modally on item `no` (editing), or on a
// new item when `no` is negative. True when anything was stored.
bool EditCostItem(accounting::Accounting& acc, Messages& messages, QWidget* parent, std::int64_t no);

class TfrmSelectCostSharing : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmSelectCostSharing(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);

  // The double click on an item: the editor on it, then the list read again.
  void lstItemsDblClick();

 private:
  accounting::Accounting& acc_;
  Messages& messages_;
  QListWidget* lst_items_;
};

}  // namespace qv::desktop
