#pragma once
// The entry aids beside the voucher editor's line fields: the lookup list
// that follows the line field being typed in, the "Favorites" check box of
// the text field and the favourite hotkeys. Picks and hotkeys change the
// voucher model's open line; the editor then shows the line and moves the
// focus as `applied` tells.
#include <memory>

#include <QObject>

#include "vouchers/entry_aids.h"
#include "vouchers/voucher_checks.h"

class QCheckBox;
class QKeyEvent;
class QWidget;

namespace qv::accounting {
class Accounting;
}
namespace qv::vouchers {
class VoucherModel;
}

namespace qv::desktop {

class LookupList;

class VoucherEntryAids : public QObject {
  Q_OBJECT

 public:
  // `acc` and `model` are not owned and outlive the aids; the list and the
  // check box are children of `area`.
  VoucherEntryAids(accounting::Accounting& acc, vouchers::VoucherModel& model, QWidget* area);
  ~VoucherEntryAids() override;

  LookupList* list() const { return list_; }
  QCheckBox* favourites() const { return favourites_; }
  bool Owns(const QObject* widget) const;

  // A line field was entered or changed: the list shows that field's entries
  // around what the open line holds for it.
  void Follow(vouchers::Field field);
  // F5: the focus goes into the list, on the entry nearest to the typed value.
  void FocusList();
  // Enter or a double click on the list: its entry goes into the field it follows.
  void PickCurrent();
  // A key pressed in the text field: with "Favorites" ticked, a key with
  // Shift, Ctrl or Alt whose shortcut code belongs to a favourite applies it.
  // True when it did.
  bool ApplyHotkey(const QKeyEvent* key);

 signals:
  // The open line took a value for `field`; `stay` keeps the focus in that
  // field with the caret at the end, else the focus moves on.
  void applied(vouchers::Field field, bool stay);

 private:
  void ReadOn(int row);

  vouchers::VoucherModel& model_;
  vouchers::EntryLookup lookup_;
  vouchers::Field following_ = vouchers::Field::kNone;
  LookupList* list_ = nullptr;
  QCheckBox* favourites_ = nullptr;
};

}  // namespace qv::desktop
